-- Environment set-up of a translator's Lua state: reads the registration info, sets the
-- module path and loads the translator module it names.
local json = require "json"
require "stdint"
local utils = require "kxxlatorluautils"

kxxlatorlua_name = nil
kxxlatorlua_xlator = nil
kxxlatorlua_settings = {}

function kxxlatorlua_errHandler(message)
  return tostring(message) .. "\n" .. debug.traceback()
end

function kxxlatorlua_setupEnv(name, registrationInfo)
  -- dkjson reports bad text by returning nil and a message: a bad registration info must
  -- fail the set-up.
  local info, _, err = json.decode(registrationInfo)
  if err ~= nil then
    error(err, 0)
  end
  if type(info) ~= "table" then
    error("registration info is not a JSON object", 0)
  end
  kxxlatorlua_name = name

  local path = info["kxxlatorlua_path"]
  if path == nil then
    package.path = ""
  else
    local pieces = {}
    for piece in string.gmatch(path, "[^;]+") do
      piece = string.gsub(utils.expandPath(name, piece), "\\", "/")
      if string.sub(piece, -1) ~= "/" then
        piece = piece .. "/"
      end
      pieces[#pieces + 1] = piece .. "?.lua"
    end
    package.path = table.concat(pieces, ";")
  end
  package.cpath = ""

  kxxlatorlua_xlator = require(info["kxxlatorlua_xlator"])
  if info["kxxlatorlua_settings"] ~= nil then
    kxxlatorlua_settings = info["kxxlatorlua_settings"]
  end
end
