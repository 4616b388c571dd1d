-- Wireshark dissector for the VYRK IO-Link master protocol: device frames inside SLMP 3E
-- datagrams on UDP 20000 and bare frames on TCP 12345 (reassembled across segments).
-- Load with: wireshark -X lua_script:vyrk.lua, or copy into the personal plugins folder.

local vyrk = Proto("vyrk", "VYRK IO-Link master protocol")
local slmp = Proto("vyrk_slmp", "SLMP 3E envelope (VYRK)")

vyrk.prefs.udp_port = Pref.uint("UDP port of the master", 20000, "Datagrams to and from it are decoded")
vyrk.prefs.tcp_port = Pref.uint("TCP port of the master", 12345, "Streams to and from it are decoded")

local controls = { [0x01] = "read", [0x05] = "write" }
local functions = {
    [0x00] = "master", [0x01] = "port-function block",
    [0xA1] = "ISDU", [0xAB] = "device identity",
}
local items = {
    [0x01] = "order number", [0x02] = "hardware version", [0x03] = "firmware version",
    [0x10] = "MAC address", [0x11] = "network settings", [0x20] = "address registration",
}

local s = {
    subheader = ProtoField.uint16("vyrk_slmp.subheader", "Subheader", base.HEX),
    network = ProtoField.uint8("vyrk_slmp.network", "Network number", base.HEX),
    pc = ProtoField.uint8("vyrk_slmp.pc", "PC number", base.HEX),
    module = ProtoField.uint16("vyrk_slmp.module", "Request destination module I/O", base.HEX),
    station = ProtoField.uint8("vyrk_slmp.station", "Request destination station", base.HEX),
    length = ProtoField.uint16("vyrk_slmp.length", "Data length", base.DEC),
    timer = ProtoField.uint16("vyrk_slmp.timer", "Monitoring timer", base.DEC),
    command = ProtoField.uint16("vyrk_slmp.command", "Command", base.HEX),
    subcommand = ProtoField.uint16("vyrk_slmp.subcommand", "Subcommand", base.HEX),
}
slmp.fields = s

local f = {
    direction = ProtoField.string("vyrk.direction", "Direction"),
    summary = ProtoField.string("vyrk.summary", "Summary"),
    start = ProtoField.uint8("vyrk.start", "Start", base.HEX),
    length = ProtoField.uint16("vyrk.length", "Length", base.DEC),
    control = ProtoField.uint8("vyrk.control", "Control", base.HEX, controls),
    item = ProtoField.uint8("vyrk.item", "Item", base.HEX, items),
    port = ProtoField.uint8("vyrk.port", "Port", base.DEC),
    address = ProtoField.uint8("vyrk.address", "Address", base.HEX),
    func = ProtoField.uint8("vyrk.function", "Function", base.HEX, functions),
    index = ProtoField.uint16("vyrk.index", "Index", base.HEX),
    subindex = ProtoField.uint8("vyrk.subindex", "Subindex", base.DEC),
    data_length = ProtoField.uint8("vyrk.data_length", "Data length", base.DEC),
    data = ProtoField.bytes("vyrk.data", "Data", base.SPACE),
    text = ProtoField.string("vyrk.text", "Text"),
    mac = ProtoField.ether("vyrk.mac", "MAC address"),
    ip = ProtoField.ipv4("vyrk.ip", "IP address"),
    mask = ProtoField.ipv4("vyrk.mask", "Subnet mask"),
    gateway = ProtoField.ipv4("vyrk.gateway", "Gateway"),
    reg_protocol = ProtoField.uint8("vyrk.registration.protocol", "Protocol", base.DEC),
    reg_ip = ProtoField.ipv4("vyrk.registration.ip", "Tool address"),
    reg_port = ProtoField.uint16("vyrk.registration.port", "Tool UDP port", base.DEC),
    checksum = ProtoField.uint8("vyrk.checksum", "Checksum", base.HEX),
    checksum_valid = ProtoField.bool("vyrk.checksum.valid", "Checksum valid"),
    ["end"] = ProtoField.uint8("vyrk.end", "End", base.HEX),
    -- port-function block
    block_port = ProtoField.uint8("vyrk.block.port", "Block port", base.DEC),
    pin4_function = ProtoField.uint8("vyrk.block.pin4_function", "Pin 4 function", base.DEC),
    pin2_function = ProtoField.uint8("vyrk.block.pin2_function", "Pin 2 function", base.DEC),
    pin4_safe = ProtoField.uint8("vyrk.block.pin4_safe_state", "Pin 4 safe state", base.DEC),
    pin2_safe = ProtoField.uint8("vyrk.block.pin2_safe_state", "Pin 2 safe state", base.DEC),
    cycle_time = ProtoField.uint8("vyrk.block.cycle_time", "Cycle time", base.HEX),
    validation = ProtoField.uint8("vyrk.block.validation_mode", "Validation mode", base.DEC),
    block_vendor = ProtoField.uint16("vyrk.block.vendor_id", "Vendor ID", base.HEX),
    block_device = ProtoField.uint24("vyrk.block.device_id", "Device ID", base.HEX),
    block_serial = ProtoField.string("vyrk.block.serial_number", "Serial number"),
    -- device identity
    state = ProtoField.uint8("vyrk.identity.state", "State", base.DEC,
        { [0] = "no device", [1] = "device", [2] = "device" }),
    dpp1 = ProtoField.bytes("vyrk.identity.direct_parameters", "Direct parameter page 1", base.SPACE),
    vendor_id = ProtoField.uint16("vyrk.identity.vendor_id", "Vendor ID", base.HEX),
    device_id = ProtoField.uint24("vyrk.identity.device_id", "Device ID", base.HEX),
    vendor_name = ProtoField.string("vyrk.identity.vendor_name", "Vendor name"),
    vendor_text = ProtoField.string("vyrk.identity.vendor_text", "Vendor text"),
    product_name = ProtoField.string("vyrk.identity.product_name", "Product name"),
    product_id = ProtoField.string("vyrk.identity.product_id", "Product ID"),
    product_text = ProtoField.string("vyrk.identity.product_text", "Product text"),
    serial_number = ProtoField.string("vyrk.identity.serial_number", "Serial number"),
    hardware_rev = ProtoField.string("vyrk.identity.hardware_revision", "Hardware revision"),
    firmware_rev = ProtoField.string("vyrk.identity.firmware_revision", "Firmware revision"),
    app_specific = ProtoField.string("vyrk.identity.application_tag", "Application-specific tag"),
}
vyrk.fields = f

local e_checksum = ProtoExpert.new("vyrk.checksum.bad", "Bad checksum", expert.group.CHECKSUM,
    expert.severity.ERROR)
local e_malformed = ProtoExpert.new("vyrk.malformed", "Not a frame of the protocol",
    expert.group.MALFORMED, expert.severity.ERROR)
vyrk.experts = { e_checksum, e_malformed }

-- A text field: its bytes up to the first zero or its width, clipped to the data field.
local function addText(tree, field, tvb, offset, width, limit)
    if offset >= limit then return nil end
    if offset + width > limit then width = limit - offset end
    local n = 0
    while n < width and tvb(offset + n, 1):uint() ~= 0 do n = n + 1 end
    local text = n > 0 and tvb(offset, n):string(ENC_UTF_8) or ""
    tree:add(field, tvb(offset, width), text)
    return text
end

local function hexBytes(tvb, offset, n)
    if n <= 0 then return "no data" end
    local parts = {}
    local shown = math.min(n, 32)
    for i = 0, shown - 1 do parts[#parts + 1] = string.format("%02X", tvb(offset + i, 1):uint()) end
    local t = table.concat(parts, " ")
    if shown < n then t = t .. string.format(" ... (%d bytes)", n) end
    return t
end

local function le32ip(tvb, offset)
    local v = tvb(offset, 4):le_uint()
    return string.format("%d.%d.%d.%d", bit32.extract(v, 24, 8), bit32.extract(v, 16, 8),
        bit32.extract(v, 8, 8), bit32.extract(v, 0, 8))
end

local function dissectBlock(tvb, tree, offset, n)
    for port = 0, 7 do
        local byteOf = function(field) return offset + 2 * field + math.floor(port / 4) end
        if byteOf(3) >= offset + n then break end
        local shift = 2 * (port % 4)
        local sub = tree:add(f.block_port, tvb(byteOf(0), 1), port):set_text("Port " .. port)
        local names = { f.pin4_function, f.pin2_function, f.pin4_safe, f.pin2_safe }
        for field = 0, 3 do
            local b = tvb(byteOf(field), 1)
            sub:add(names[field + 1], b, bit32.extract(b:uint(), shift, 2))
        end
        local e = offset + 32 + 24 * port
        if e + 24 <= offset + n then
            sub:add(f.cycle_time, tvb(e, 1))
            sub:add(f.validation, tvb(e + 1, 1))
            sub:add_le(f.block_vendor, tvb(e + 2, 2))
            sub:add_le(f.block_device, tvb(e + 4, 3))
            addText(sub, f.block_serial, tvb, e + 7, 16, e + 23)
        end
    end
end

local identityTexts = {
    { "vendor_name", 23, 64 }, { "vendor_text", 87, 64 }, { "product_name", 151, 64 },
    { "product_id", 215, 64 }, { "product_text", 279, 64 }, { "serial_number", 343, 16 },
    { "hardware_rev", 359, 64 }, { "firmware_rev", 423, 64 }, { "app_specific", 487, 32 },
}

-- Decodes the data field (offsets 6 .. dataEnd - 1); returns the summary text.
local function dissectData(tvb, tree, request, control, address, func, dataEnd)
    local n = dataEnd - 6
    local read = control == 0x01
    if func == 0x00 then
        local name = items[address] or string.format("item 0x%02X", address)
        if request then
            if address == 0x20 and n >= 7 then
                tree:add(f.reg_protocol, tvb(6, 1))
                tree:add_le(f.reg_ip, tvb(7, 4))
                tree:add_le(f.reg_port, tvb(11, 2))
                return string.format("address registration %s:%d (protocol %d)", le32ip(tvb, 7),
                    tvb(11, 2):le_uint(), tvb(6, 1):uint())
            elseif address == 0x10 and not read and n >= 6 then
                tree:add(f.mac, tvb(6, 6))
                return "write MAC address " .. tostring(tvb(6, 6):ether())
            elseif address == 0x11 and not read and n >= 12 then
                tree:add_le(f.ip, tvb(6, 4)); tree:add_le(f.mask, tvb(10, 4)); tree:add_le(f.gateway, tvb(14, 4))
                return string.format("write network settings %s / %s / %s", le32ip(tvb, 6), le32ip(tvb, 10), le32ip(tvb, 14))
            end
            return (read and "read " or "write ") .. name
        end
        if not read then return name .. (address == 0x20 and " acknowledged" or " written") end
        if address == 0x01 or address == 0x02 or address == 0x03 then
            local text = addText(tree, f.text, tvb, 6, n, dataEnd) or ""
            return name .. ": " .. (text ~= "" and text or "(empty)")
        elseif address == 0x10 and n >= 6 then
            tree:add(f.mac, tvb(6, 6))
            return "MAC address: " .. tostring(tvb(6, 6):ether())
        elseif address == 0x11 and n >= 12 then
            tree:add_le(f.ip, tvb(6, 4)); tree:add_le(f.mask, tvb(10, 4)); tree:add_le(f.gateway, tvb(14, 4))
            return string.format("network settings: %s / %s / %s", le32ip(tvb, 6), le32ip(tvb, 10), le32ip(tvb, 14))
        end
        return name
    elseif func == 0x01 then
        if (request and read) then return "read port-function block" end
        if (not request and not read) then return "port-function block written" end
        if n > 0 then
            tree:add(f.data, tvb(6, n))
            dissectBlock(tvb, tree, 6, n)
        end
        return string.format("%sport-function block (%d bytes)", request and "write " or "", n)
    elseif func == 0xA1 then
        local where = string.format("port %d", address)
        if n >= 3 then
            tree:add_le(f.index, tvb(6, 2))
            tree:add(f.subindex, tvb(8, 1))
            where = string.format("port %d index 0x%04X sub %d", address, tvb(6, 2):le_uint(), tvb(8, 1):uint())
        end
        if request and read then return "ISDU read " .. where end
        if not request and not read then return "ISDU write acknowledged " .. where end
        if n < 4 then return (request and "ISDU write " or "ISDU answer ") .. where .. ": too short" end
        tree:add(f.data_length, tvb(9, 1))
        local len = math.min(tvb(9, 1):uint(), n - 4)
        if len > 0 then tree:add(f.data, tvb(10, len)) end
        if request then return "ISDU write " .. where .. ": " .. hexBytes(tvb, 10, len) end
        return "ISDU answer " .. where .. ": " .. (len > 0 and hexBytes(tvb, 10, len) or "no value")
    elseif func == 0xAB then
        if request then return string.format("read identity port %d", address) end
        if n < 1 then return string.format("identity port %d: too short", address) end
        tree:add(f.state, tvb(6, 1))
        local state = tvb(6, 1):uint()
        if (state == 1 or state == 2) and dataEnd >= 23 then
            tree:add(f.dpp1, tvb(7, 16))
            tree:add(f.vendor_id, tvb(14, 2))
            tree:add(f.device_id, tvb(16, 3))
            local texts = {}
            for _, t in ipairs(identityTexts) do
                texts[t[1]] = addText(tree, f[t[1]], tvb, t[2], t[3], dataEnd)
            end
            local id = texts.product_id
            if id == nil or id == "" then id = "no product ID" end
            return string.format("identity port %d: %s, state %d", address, id, state)
        end
        if state == 0 then return string.format("identity port %d: no device, state 0", address) end
        return string.format("identity port %d: state %d", address, state)
    end
    return string.format("unknown frame: control %02X, address %02X, function %02X", control, address, func)
end

-- One device frame of len bytes at offset; returns its summary.
local function dissectFrame(tvb, pinfo, tree, request)
    local len = tvb:len()
    local sub = tree:add(vyrk, tvb())
    sub:add(f.direction, request and "request" or "answer"):set_generated()
    if len < 8 or tvb(0, 1):uint() ~= 0x68 or tvb(1, 2):le_uint() + 5 ~= len then
        sub:add_proto_expert_info(e_malformed)
        return "not a frame"
    end
    sub:add(f.start, tvb(0, 1))
    sub:add_le(f.length, tvb(1, 2))
    sub:add(f.control, tvb(3, 1))
    local control, address, func = tvb(3, 1):uint(), tvb(4, 1):uint(), tvb(5, 1):uint()
    if func == 0x00 then
        sub:add(f.item, tvb(4, 1))
    elseif func == 0xA1 or func == 0xAB then
        sub:add(f.port, tvb(4, 1))
    else
        sub:add(f.address, tvb(4, 1))
    end
    sub:add(f.func, tvb(5, 1))
    local dataEnd = len - 2
    local summary = dissectData(tvb, sub, request, control, address, func, dataEnd)
    local sum = 0
    for i = 3, dataEnd - 1 do sum = sum + tvb(i, 1):uint() end
    local valid = sum % 256 == tvb(dataEnd, 1):uint()
    local c = sub:add(f.checksum, tvb(dataEnd, 1))
    sub:add(f.checksum_valid, tvb(dataEnd, 1), valid):set_generated()
    if not valid then c:add_proto_expert_info(e_checksum) end
    sub:add(f["end"], tvb(len - 1, 1))
    sub:add(f.summary, summary):set_generated()
    sub:append_text(": " .. summary)
    return summary
end


function slmp.dissector(tvb, pinfo, tree)
    if tvb:len() < 15 then return 0 end
    pinfo.cols.protocol = "VYRK"
    local request = pinfo.src_port ~= vyrk.prefs.udp_port
    local env = tree:add(slmp, tvb(0, 15))
    env:add(s.subheader, tvb(0, 2))
    env:add(s.network, tvb(2, 1))
    env:add(s.pc, tvb(3, 1))
    env:add_le(s.module, tvb(4, 2))
    env:add(s.station, tvb(6, 1))
    env:add_le(s.length, tvb(7, 2))
    env:add_le(s.timer, tvb(9, 2))
    env:add_le(s.command, tvb(11, 2))
    env:add_le(s.subcommand, tvb(13, 2))
    local summary
    if tvb(0, 4):uint() ~= 0x500000FF or tvb(7, 2):le_uint() + 9 ~= tvb:len() then
        env:add_proto_expert_info(e_malformed)
        summary = "not a datagram of the protocol"
    elseif tvb:len() == 15 then
        summary = "empty datagram"
    else
        summary = dissectFrame(tvb(15):tvb(), pinfo, tree, request)
    end
    pinfo.cols.info:set(summary)
    return tvb:len()
end

function vyrk.dissector(tvb, pinfo, tree)
    pinfo.cols.protocol = "VYRK"
    local request = pinfo.src_port ~= vyrk.prefs.tcp_port
    local offset, total = 0, tvb:len()
    local summaries = {}
    while offset < total do
        local left = total - offset
        if tvb(offset, 1):uint() ~= 0x68 then
            tree:add(vyrk, tvb(offset)):add_proto_expert_info(e_malformed)
            summaries[#summaries + 1] = "stream out of step"
            break
        end
        if left < 3 then
            pinfo.desegment_offset = offset
            pinfo.desegment_len = DESEGMENT_ONE_MORE_SEGMENT
            return total
        end
        local frameLen = tvb(offset + 1, 2):le_uint() + 5
        if left < frameLen then
            pinfo.desegment_offset = offset
            pinfo.desegment_len = frameLen - left
            return total
        end
        summaries[#summaries + 1] = dissectFrame(tvb(offset, frameLen):tvb(), pinfo, tree, request)
        offset = offset + frameLen
    end
    pinfo.cols.info:set(table.concat(summaries, "; "))
    return total
end

local udpTable = DissectorTable.get("udp.port")
local tcpTable = DissectorTable.get("tcp.port")
local registered = { udp = nil, tcp = nil }

local function register()
    if registered.udp then udpTable:remove(registered.udp, slmp) end
    if registered.tcp then tcpTable:remove(registered.tcp, vyrk) end
    registered.udp = vyrk.prefs.udp_port
    registered.tcp = vyrk.prefs.tcp_port
    udpTable:add(registered.udp, slmp)
    tcpTable:add(registered.tcp, vyrk)
end

vyrk.prefs_changed = register
register()
