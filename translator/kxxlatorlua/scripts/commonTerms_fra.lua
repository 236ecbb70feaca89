-- French display terms of the argument roles that error details name.
usageTypes_fra = { encoding = "utf-8" }

local terms = {
  kUsageTypeFilePath = "Chemin du fichier",
  kUsageTypeDeviceType = "Type de périphérique",
  kUsageTypeRequestedValue = "Valeur demandée",
  BuildOption = "Option de construction",
  kUsageTypeAttributeId = "Attribut",
  kUsageTypeAttributeIdentifier = "Attribut",
  kUsageTypeAffectedAttribute = "Attribut affecté",
  kUsageTypeConflictingAttr = "Attribut en conflit",
  kUsageTypeConflictingProperty = "Propriété en conflit",
  kUsageTypeUnspecifiedProperty = "Propriété non spécifiée",
  kAuxTermChannel = "Voie",
  kAuxTermDevice = "Périphérique",
}

function usageTypes_fra.getString(key)
  return terms[key]
end

-- Prints a table and its nested tables, for debugging.
function usageTypes_fra.tprint(tbl, indent)
  indent = indent or 0
  for k, v in pairs(tbl) do
    local prefix = string.rep("  ", indent) .. tostring(k) .. ": "
    if type(v) == "table" then
      print(prefix)
      usageTypes_fra.tprint(v, indent + 1)
    else
      print(prefix .. tostring(v))
    end
  end
end

return usageTypes_fra
