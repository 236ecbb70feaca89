-- The translator: message texts of error codes, and the localized argument lines of an
-- error's JSON detail.
local kxmxl_utilities = require "kxmxl_utilities"
local utils = require "kxxlatorluautils"
local cjson = require "cjson"

mxlator = {}

local languages = { [0] = "eng", "fra", "deu", "jpn", "kor", "chs" }
-- Development environments, used only in attribute-module names; index 0 is none.
local adeNames = { [0] = "none", "flow", "cdev", "mdev" }

local attributeIdRoles = {
  kUsageTypeAttributeId = true,
  kUsageTypeAttributeIdentifier = true,
  kUsageTypeAffectedAttribute = true,
  kUsageTypeConflictingAttr = true,
  kUsageTypeConflictingProperty = true,
  kUsageTypeUnspecifiedProperty = true,
}

local function shortLanguage(lang)
  return languages[lang] or "zzz"
end

local function protectedRequire(name)
  local ok, module = pcall(require, name)
  if ok then
    return module
  end
  return nil
end

local function checkEncoding(table)
  if table.encoding ~= "utf-8" then
    error("Unsupported encoding")
  end
end

-- A description found by one of the host's lookups, or nil (a failure counts as none).
local function lookup(fn, ...)
  local ok, description = pcall(fn, ...)
  if ok then
    return description
  end
  return nil
end

function mxlator.getStaticDesc(code, lang, ade)
  local lang3 = shortLanguage(lang)
  local languageDir = kxmxl_utilities.convertLangShortToLong(lang3)
  local standardErrDir = utils.expandPath(kxxlatorlua_name, kxxlatorlua_settings["kxSharedErrorsDir"])
  code = kxmxl_unmapErrorCode(code)
  local separator = string.sub(package.config, 1, 1)

  local description = nil
  local errorsTable = protectedRequire("errors_" .. lang3)
  if errorsTable == nil and lang3 ~= "eng" then
    errorsTable = protectedRequire("errors_eng")
  end
  if errorsTable ~= nil then
    checkEncoding(errorsTable)
    description = errorsTable.getString(code)
  end

  local pvDir = kxxlatorlua_settings["PVErrorsDir"]
  local driverName = kxxlatorlua_settings["driverName"]
  if description == nil and pvDir ~= nil and driverName ~= nil then
    local dir = utils.expandPath(kxxlatorlua_name, pvDir) .. separator .. driverName .. separator
    description = lookup(utils.findErrorDescriptionFromDir, dir .. languageDir, code)
    if description ~= nil then
      description = utils.mbsToUtf8(lang, description)
    elseif languageDir ~= "English" then
      description = lookup(utils.findErrorDescriptionFromDir, dir .. "English", code)
      if description ~= nil then
        description = utils.mbsToUtf8(0, description)
      end
    end
  end

  if description == nil then
    description = lookup(utils.findErrorDescriptionFromErrorsDir, standardErrDir, code, lang)
    if description ~= nil then
      description = utils.mbsToUtf8(lang, description)
    end
  end
  if description == nil then
    description = lookup(utils.findErrorDescriptionFromErrorsDir, standardErrDir, code, 0)
    if description ~= nil then
      description = utils.mbsToUtf8(0, description)
    end
  end
  if description == nil then
    description = "Error description not found"
  end
  return description
end

-- Table choices of the last getDynamicDesc, kept as globals of the state.
mxlator_attrTable = nil
mxlator_termTable = nil
mxlator_internalErrorString = ""

local function loadAttributeTable(lang3, adeName)
  local driverName = kxxlatorlua_settings["driverName"]
  local names = {}
  if driverName ~= nil then
    if adeName ~= "none" then
      names[#names + 1] = driverName .. "_attributes_" .. lang3 .. "_" .. adeName
      if lang3 ~= "eng" then
        names[#names + 1] = driverName .. "_attributes_eng_" .. adeName
      end
    end
    names[#names + 1] = driverName .. "_attributes_" .. lang3
    if lang3 ~= "eng" then
      names[#names + 1] = driverName .. "_attributes_eng"
    end
  end
  names[#names + 1] = "kxmxl_defaultAttrTable"
  for _, name in ipairs(names) do
    local table = protectedRequire(name)
    if table ~= nil then
      return table
    end
  end
  mxlator_internalErrorString = mxlator_internalErrorString .. "Cannot load " .. names[#names] .. "\n"
  return nil
end

local function hexIdOf(n)
  n = math.floor(n)
  if n < 0 then
    n = n + 4294967296
  end
  return string.format("%08X", n)
end

local function attributeOf(n)
  local hexId = hexIdOf(n)
  local default = { shortName = "0x" .. hexId, enums = {} }
  if mxlator_attrTable == nil then
    return default
  end
  checkEncoding(mxlator_attrTable)
  return mxlator_attrTable.getAttribute(hexId) or default
end

local function termOf(key)
  if mxlator_termTable == nil or key == nil then
    return key
  end
  checkEncoding(mxlator_termTable)
  return mxlator_termTable.getString(key) or key
end

local function textOf(value)
  if value == cjson.null then
    return "null"
  end
  return tostring(value)
end

local function scalarValue(usage, value)
  if attributeIdRoles[usage] and tonumber(value) ~= nil then
    local attribute = attributeOf(tonumber(value))
    if attribute.shortName ~= nil then
      return attribute.shortName
    end
  end
  return textOf(value)
end

local function enumValue(attribute, value)
  local text = textOf(value)
  local enums = attribute.enums or {}
  return enums[text] or text
end

local function usageEntry(v)
  local entry = { type = "usage", key = termOf(v.usage) }
  local valueType = v.value_type
  if type(valueType) ~= "table" then
    if type(v.value) == "table" then
      local values = {}
      for i, element in ipairs(v.value) do
        values[i] = scalarValue(v.usage, element)
      end
      entry.value = values
    elseif v.value ~= nil then
      entry.value = scalarValue(v.usage, v.value)
    end
  elseif valueType.type == "enum" then
    local attribute = attributeOf(tonumber(valueType.id) or 0)
    if type(v.value) == "table" then
      local values = {}
      for i, element in ipairs(v.value) do
        values[i] = enumValue(attribute, element)
      end
      entry.value = values
    elseif v.value ~= nil then
      entry.value = enumValue(attribute, v.value)
    end
  end
  return entry
end

function mxlator.getDynamicDesc(errjson, lang, ade, format)
  if format ~= "json1" then
    return -52029
  end
  local context = cjson.decode(errjson)
  if type(context) ~= "table" then
    error("error detail is not a JSON object")
  end
  local lang3 = languages[lang]
  if lang3 == nil then
    lang3 = "zzz"
    lang = 0
  end
  local adeName = adeNames[ade]

  mxlator_internalErrorString = ""
  mxlator_attrTable = loadAttributeTable(lang3, adeName)
  mxlator_termTable = protectedRequire("commonTerms_" .. lang3)
  if mxlator_termTable == nil and lang3 ~= "eng" then
    mxlator_termTable = protectedRequire("commonTerms_eng")
  end

  local dynamic = {}
  local info = context["translator_info"]
  local ordered = type(info) == "table" and info["ordered_data"] or nil
  if type(ordered) == "table" then
    for _, v in ipairs(ordered) do
      if type(v) == "table" then
        if v.type == "usage" then
          dynamic[#dynamic + 1] = usageEntry(v)
        elseif v.type == "elaboration" or v.type == "header" then
          dynamic[#dynamic + 1] = { type = v.type, value = termOf(v.usage) }
        elseif v.type == "empty" then
          dynamic[#dynamic + 1] = { type = "empty" }
        end
      end
    end
  end

  local debugLines = {}
  local function addDebug(key, value)
    debugLines[#debugLines + 1] = { type = "usage", key = key, value = value }
  end
  if context["component"] ~= nil then
    addDebug("Component", context["component"])
  end
  if context["file"] ~= nil then
    addDebug("File", context["file"])
  end
  if context["line"] ~= nil then
    addDebug("Line", textOf(context["line"]))
  end
  if mxlator_internalErrorString ~= "" then
    addDebug("internal_error_string", mxlator_internalErrorString)
  end
  context["translator_info"] = nil
  context["component"] = nil
  context["file"] = nil
  context["line"] = nil
  addDebug("rest_of_input_json", cjson.encode(context))

  return cjson.encode({ dynamic = dynamic, debug = debugLines })
end

return mxlator
