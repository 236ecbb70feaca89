-- Simplified Chinese display terms of the argument roles that error details name.
usageTypes_chs = { encoding = "utf-8" }

local terms = {
  kUsageTypeFilePath = "文件路径",
  kUsageTypeDeviceType = "设备类型",
  kUsageTypeRequestedValue = "请求值",
  BuildOption = "构建选项",
  kUsageTypeAttributeId = "属性",
  kUsageTypeAttributeIdentifier = "属性",
  kUsageTypeAffectedAttribute = "受影响的属性",
  kUsageTypeConflictingAttr = "冲突的属性",
  kUsageTypeConflictingProperty = "冲突的属性值",
  kUsageTypeUnspecifiedProperty = "未指定的属性值",
  kAuxTermChannel = "通道",
  kAuxTermDevice = "设备",
}

function usageTypes_chs.getString(key)
  return terms[key]
end

-- Prints a table and its nested tables, for debugging.
function usageTypes_chs.tprint(tbl, indent)
  indent = indent or 0
  for k, v in pairs(tbl) do
    local prefix = string.rep("  ", indent) .. tostring(k) .. ": "
    if type(v) == "table" then
      print(prefix)
      usageTypes_chs.tprint(v, indent + 1)
    else
      print(prefix .. tostring(v))
    end
  end
end

return usageTypes_chs
