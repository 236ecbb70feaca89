-- German display terms of the argument roles that error details name.
usageTypes_deu = { encoding = "utf-8" }

local terms = {
  kUsageTypeFilePath = "Dateipfad",
  kUsageTypeDeviceType = "Gerätetyp",
  kUsageTypeRequestedValue = "Angeforderter Wert",
  BuildOption = "Build-Option",
  kUsageTypeAttributeId = "Attribut",
  kUsageTypeAttributeIdentifier = "Attribut",
  kUsageTypeAffectedAttribute = "Betroffenes Attribut",
  kUsageTypeConflictingAttr = "Widersprüchliches Attribut",
  kUsageTypeConflictingProperty = "Widersprüchliche Eigenschaft",
  kUsageTypeUnspecifiedProperty = "Nicht angegebene Eigenschaft",
  kAuxTermChannel = "Kanal",
  kAuxTermDevice = "Gerät",
}

function usageTypes_deu.getString(key)
  return terms[key]
end

-- Prints a table and its nested tables, for debugging.
function usageTypes_deu.tprint(tbl, indent)
  indent = indent or 0
  for k, v in pairs(tbl) do
    local prefix = string.rep("  ", indent) .. tostring(k) .. ": "
    if type(v) == "table" then
      print(prefix)
      usageTypes_deu.tprint(v, indent + 1)
    else
      print(prefix .. tostring(v))
    end
  end
end

return usageTypes_deu
