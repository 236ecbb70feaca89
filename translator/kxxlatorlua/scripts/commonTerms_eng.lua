-- English display terms of the argument roles that error details name.
usageTypes_eng = { encoding = "utf-8" }

local terms = {
  kUsageTypeFilePath = "File Path",
  kUsageTypeDeviceType = "Device Type",
  kUsageTypeRequestedValue = "Requested Value",
  BuildOption = "Build Option",
  kUsageTypeAttributeId = "Attribute",
  kUsageTypeAttributeIdentifier = "Attribute",
  kUsageTypeAffectedAttribute = "Affected Attribute",
  kUsageTypeConflictingAttr = "Conflicting Attribute",
  kUsageTypeConflictingProperty = "Conflicting Property",
  kUsageTypeUnspecifiedProperty = "Unspecified Property",
  kAuxTermChannel = "Channel",
  kAuxTermDevice = "Device",
}

function usageTypes_eng.getString(key)
  return terms[key]
end

-- Prints a table and its nested tables, for debugging.
function usageTypes_eng.tprint(tbl, indent)
  indent = indent or 0
  for k, v in pairs(tbl) do
    local prefix = string.rep("  ", indent) .. tostring(k) .. ": "
    if type(v) == "table" then
      print(prefix)
      usageTypes_eng.tprint(v, indent + 1)
    else
      print(prefix .. tostring(v))
    end
  end
end

return usageTypes_eng
