-- The attribute table used when no driver table is found: it knows no attribute.
kxmxl_defaultAttrTable = { encoding = "utf-8" }

function kxmxl_defaultAttrTable.getAttribute(hexId)
  return nil
end

return kxmxl_defaultAttrTable
