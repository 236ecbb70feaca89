-- Japanese display terms of the argument roles that error details name.
usageTypes_jpn = { encoding = "utf-8" }

local terms = {
  kUsageTypeFilePath = "ファイルパス",
  kUsageTypeDeviceType = "デバイスタイプ",
  kUsageTypeRequestedValue = "要求値",
  BuildOption = "ビルドオプション",
  kUsageTypeAttributeId = "属性",
  kUsageTypeAttributeIdentifier = "属性",
  kUsageTypeAffectedAttribute = "影響を受ける属性",
  kUsageTypeConflictingAttr = "競合する属性",
  kUsageTypeConflictingProperty = "競合するプロパティ",
  kUsageTypeUnspecifiedProperty = "未指定のプロパティ",
  kAuxTermChannel = "チャンネル",
  kAuxTermDevice = "デバイス",
}

function usageTypes_jpn.getString(key)
  return terms[key]
end

-- Prints a table and its nested tables, for debugging.
function usageTypes_jpn.tprint(tbl, indent)
  indent = indent or 0
  for k, v in pairs(tbl) do
    local prefix = string.rep("  ", indent) .. tostring(k) .. ": "
    if type(v) == "table" then
      print(prefix)
      usageTypes_jpn.tprint(v, indent + 1)
    else
      print(prefix .. tostring(v))
    end
  end
end

return usageTypes_jpn
