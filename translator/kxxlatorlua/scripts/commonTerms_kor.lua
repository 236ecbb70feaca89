-- Korean display terms of the argument roles that error details name.
usageTypes_kor = { encoding = "utf-8" }

local terms = {
  kUsageTypeFilePath = "파일 경로",
  kUsageTypeDeviceType = "디바이스 타입",
  kUsageTypeRequestedValue = "요청 값",
  BuildOption = "빌드 옵션",
  kUsageTypeAttributeId = "속성",
  kUsageTypeAttributeIdentifier = "속성",
  kUsageTypeAffectedAttribute = "영향 받는 속성",
  kUsageTypeConflictingAttr = "충돌하는 속성",
  kUsageTypeConflictingProperty = "충돌하는 프로퍼티",
  kUsageTypeUnspecifiedProperty = "지정되지 않은 프로퍼티",
  kAuxTermChannel = "채널",
  kAuxTermDevice = "디바이스",
}

function usageTypes_kor.getString(key)
  return terms[key]
end

-- Prints a table and its nested tables, for debugging.
function usageTypes_kor.tprint(tbl, indent)
  indent = indent or 0
  for k, v in pairs(tbl) do
    local prefix = string.rep("  ", indent) .. tostring(k) .. ": "
    if type(v) == "table" then
      print(prefix)
      usageTypes_kor.tprint(v, indent + 1)
    else
      print(prefix .. tostring(v))
    end
  end
end

return usageTypes_kor
