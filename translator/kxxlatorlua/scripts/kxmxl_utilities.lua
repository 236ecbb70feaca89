-- Conversions between three-letter language names and language directory names.
local kxmxl_utilities = {}

local shortToLong = {
  eng = "English",
  jpn = "Japanese",
  chs = "ChineseS",
  fra = "French",
  deu = "German",
  kor = "Korean",
  zzz = "Zzzzzzz",
}

local longToShort = {
  English = "eng",
  Japanese = "jpn",
  ChineseS = "chs",
  French = "fra",
  German = "deu",
  Korean = "kor",
}

function kxmxl_utilities.convertLangShortToLong(short)
  return shortToLong[short]
end

function kxmxl_utilities.convertLangLongToShort(long)
  return longToShort[long]
end

return kxmxl_utilities
