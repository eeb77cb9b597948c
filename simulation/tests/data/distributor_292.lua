-- A carriage distributor (292) in Luau, step for step as the built-in one.
local function fill(c, d)
  c.tc = c.tc + d
  c.zr = math.max(0, c.zr - d * c.v_tc / c.v_zr)
end

function step(c, dt)
  local p0 = c.pipe
  local short = c.plug == "short"
  local f = short and 0.5 or 0.25
  local e = short and 0.35 or 0.16
  if c.emergency then
    c.braking = true
    local d = math.min(f * dt, c.tc_max - c.tc)
    if d > 0 and c.zr > c.tc then fill(c, d) end
    return
  end
  if p0 > c.zr and not c.braking then
    local q = (p0 - c.zr) * dt / 35
    c.zr = c.zr + q
    c.pipe = math.max(0, c.pipe - q * c.v_zr / c.v_pipe)
  end
  if not c.braking then
    if c.zr > p0 then c.zr = c.zr - math.min(dt / 120, c.zr - p0) end
    if not (c.zr - p0 >= 0.1 and p0 < 4.9) then
      if c.tc > 0 then c.tc = math.max(0, c.tc - e * dt) end
      return
    end
    c.ref = c.zr
    c.braking = true
    c.pipe = math.max(0, c.pipe - 0.06)
  end
  local k = c.ratio > 0.5 and c.ratio or 3.0
  local t = math.min((c.ref - p0) * k, c.tc_max)
  if t > c.tc and c.zr > c.tc then fill(c, math.min(f * dt, t - c.tc)) end
  if p0 >= c.zr + 0.12 then c.braking = false end
end
