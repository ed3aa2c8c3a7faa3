-- A headless Ardour session that renders a test signal through a VST3 plug-in:
--   ardour7-lua ardour-render.lua SESSION_DIR PLUGIN_NAME PARAM VALUE [PARAM VALUE...]
--   ardour7-lua ardour-render.lua SESSION_DIR reload
-- The input is a test tone a Lua generator writes into the track (Ardour's session scripts cannot
-- import a file), bounced to the session's audio files as "input"; the plug-in then replaces the
-- generator and the track is bounced through it as "output". The engine stops before the plug-in
-- is inserted, so the plug-in processes nothing before the render (Ardour does not reset a
-- plug-in before a bounce). The session is then saved. With "reload" the saved session is loaded
-- (by a program of its own, as a user reopens it) and the track bounced once more as
-- "reloaded": the plug-in's settings come back from the state Ardour kept.
-- The sound files are left in interchange/<session>/audiofiles.
local dir, plugin = arg[1], arg[2]
local frames = 48000

local function check(ok, what)
  if not ok then
    print("ardour-render: " .. what)
    os.exit(1)
  end
end

check(not AudioEngine:set_backend("None (Dummy)", "", ""):isnil(), "no Dummy backend")
local itt = ARDOUR.InterThreadInfo()

if plugin == "reload" then
  check(load_session(dir, "render"), "cannot load the saved session")
  AudioEngine:stop(false)
  local track = Session:route_by_name("amp"):to_track()
  local amp = track:nth_plugin(0)
  check(not amp:isnil(), "the plug-in is gone from the loaded session")
  local reloaded = track:bounce_range(0, frames, itt, amp, true, "reloaded")
  check(not reloaded:isnil(), "the loaded session was not bounced")
  print("ardour-render: reloaded and rendered " .. frames .. " frames through " .. amp:display_name())
  close_session()
  os.exit(0)
end

check(create_session(dir, "render", 48000), "cannot create the session")
local tracks = Session:new_audio_track(2, 2, nil, 1, "amp", ARDOUR.PresentationInfo.max_order,
  ARDOUR.TrackMode.Normal, true)
check(tracks:size() == 1, "no track")
local track = tracks:front()

local tone = ARDOUR.LuaAPI.new_luaproc(Session, "Orvanne test tone")
check(not tone:isnil(), "no tone generator")
track:add_processor_by_index(tone, 0, nil, true)
local input = track:bounce_range(0, frames, itt, tone, true, "input")
check(not input:isnil(), "the input was not bounced")
track:remove_processor(tone, nil, true)
-- Without its default fades the region plays the bounced samples as they are.
local region = input:to_audioregion()
region:set_fade_in_active(false)
region:set_fade_out_active(false)
track:playlist():add_region(input, Temporal.timepos_t(0), 1, false, 0, 0, false)

AudioEngine:stop(false)
local amp = ARDOUR.LuaAPI.new_plugin(Session, plugin, ARDOUR.PluginType.VST3, "")
check(not amp:isnil(), "Ardour does not find the VST3 plug-in " .. plugin)
track:add_processor_by_index(amp, 0, nil, true)
for i = 3, #arg, 2 do
  check(ARDOUR.LuaAPI.set_processor_param(amp, tonumber(arg[i]), tonumber(arg[i + 1])),
    "cannot set parameter " .. arg[i])
end
local output = track:bounce_range(0, frames, itt, amp, true, "output")
check(not output:isnil(), "the output was not bounced")
print("ardour-render: rendered " .. frames .. " frames through " .. amp:display_name())
check(Session:save_state("", false, false, false, false, false) == 0, "cannot save the session")
close_session()

