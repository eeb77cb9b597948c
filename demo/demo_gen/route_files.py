"""The route file (.trk), environment files, signal configuration and script, paths and the
activity of the demo route."""
from . import activity as activity_file
from .simis import block, header, quote

ROUTE = "Demo"
SEASONS = ["Spring", "Summer", "Autumn", "Winter"]
WEATHERS = {"Clear": "demo_clear.env", "Rain": "demo_rain.env", "Snow": "demo_snow.env"}


def route_file(start):
    envs = [block(season + weather, file, indent=2)
            for season in SEASONS for weather, file in WEATHERS.items()]
    kids = [block("RouteID", ROUTE, indent=1), block("Name", quote("Tarvelo Demo Line"), indent=1),
            block("FileName", ROUTE, indent=1),
            block("Description", quote("A short single line with a passing loop, a halt and a siding."), indent=1),
            block("RouteStart", 0, 0, start.x, start.z, indent=1),
            block("Environment", children=envs, indent=1),
            block("SpeedLimit", 27.7778, indent=1), block("TempRestrictedSpeed", 11.1111, indent=1),
            block("MilepostUnitsKilometers", indent=1)]
    return header("r1t") + block("Tr_RouteFile", children=kids)


def environment(fog, precipitation=None):
    layer = block("World_Sky_Layer", children=[
        block("World_Sky_Layer_FadeIn", "00:00:00", "00:00:00", indent=4),
        block("World_Sky_Layer_FadeOut", "00:00:00", "00:00:00", indent=4),
        block("World_Sky_Layer_Top", children=[
            block("World_Sky_Layer_Top_NFaces", 8, indent=5),
            block("World_Sky_Layer_Top_Radius", 6000, indent=5),
            block("World_Sky_Layer_Top_Height", 600, indent=5)], indent=4),
        block("World_Anim_Shader", children=[
            block("World_Anim_Shader_FrameLen", 1, indent=5),
            block("World_Shader", "BlendATexDiff", children=[
                block("Terrain_TexSlots", 1, children=[
                    block("Terrain_TexSlot", "DemoSky.ace", 1, 0, indent=7)], indent=6)], indent=5)], indent=4)],
        indent=3)
    sun = block("World_Sky_Satellite", children=[
        block("World_Sky_Satellite_Rise_Time", "06:00:00", indent=4),
        block("World_Sky_Satellite_Set_Time", "18:30:00", indent=4),
        block("World_Sky_Satellite_Light", 1, indent=4),
        # One colour all day: at the demo's tile row the colour weights of rise and set run
        # outside 0..1, and only equal colours blend back to themselves.
        block("World_Sky_Satellite_Dir_Rise_Colour", "fff0ece0", indent=4),
        block("World_Sky_Satellite_Dir_High_Colour", "fff0ece0", indent=4),
        block("World_Sky_Satellite_Dir_Set_Colour", "fff0ece0", indent=4),
        block("World_Sky_Satellite_Amb_Rise_Colour", "ff909090", indent=4),
        block("World_Sky_Satellite_Amb_High_Colour", "ff909090", indent=4),
        block("World_Sky_Satellite_Amb_Set_Colour", "ff909090", indent=4),
        block("World_Anim_Shader", children=[
            block("World_Shader", "BlendATexDiff", children=[
                block("Terrain_TexSlots", 1, children=[
                    block("Terrain_TexSlot", "DemoSun.ace", 1, 0, indent=7)], indent=6)], indent=5)], indent=4)],
        indent=3)
    sky = block("World_Sky", children=[
        block("World_Sky_NLayers_Behind_Satellites", 1, indent=2),
        block("World_Sky_Layers", 1, children=[layer], indent=2),
        block("World_Sky_Satellites", 1, children=[sun], indent=2)], indent=1)
    kids = [block("World_Fog_Distance", fog, indent=1),
            block("World_Fog_Day_Colour", "ffc0c8d0", indent=1),
            block("World_Fog_Night_Colour", "ff202830", indent=1), sky]
    if precipitation:
        kind, density, speed, texture = precipitation
        kids.append(block("World_Precipitation", children=[
            block("World_Precipitation_Type", kind, indent=2),
            block("World_Precipitation_Density", density, indent=2),
            block("World_Precipitation_Speed", speed, indent=2),
            block("World_Anim_Shader", children=[
                block("World_Shader", "BlendATexDiff", children=[
                    block("Terrain_TexSlots", 1, children=[
                        block("Terrain_TexSlot", texture, 1, 0, indent=6)], indent=5)], indent=4)], indent=3)],
            indent=1))
    kids.append(block("World_Wind", children=[block("World_Wind_Layers", 1, children=[
        block("World_Wind_Layer", children=[
            block("World_Wind_Layer_MaxHeight", 500, indent=4),
            block("World_Wind_Layer_Direction", 1, 0, 0.5, indent=4),
            block("World_Wind_Layer_Speed", 4, indent=4),
            block("World_Wind_Layer_Turbulence", 0.2, indent=4)], indent=3)], indent=2)], indent=1))
    return header("E0t") + block("World", children=kids)


SIGNAL_TYPE = "DemoHome"
SIGNAL_SCRIPT_FILE = "demo_sigscr.dat"


def sigcfg():
    lights = [block("SignalLight", 0, quote("Red Light"), children=[
                  block("Position", 0, 0.2, 0.15, indent=5), block("Radius", 0.12, indent=5)], indent=4),
              block("SignalLight", 1, quote("Green Light"), children=[
                  block("Position", 0, -0.2, 0.15, indent=5), block("Radius", 0.12, indent=5)], indent=4)]
    draws = [block("SignalDrawState", 0, quote("Red"), children=[
                 block("DrawLights", 1, children=[block("DrawLight", 0, indent=6)], indent=5)], indent=4),
             block("SignalDrawState", 1, quote("Green"), children=[
                 block("DrawLights", 1, children=[block("DrawLight", 1, indent=6)], indent=5)], indent=4)]
    aspects = [block("SignalAspect", "STOP", quote("Red"), indent=4),
               block("SignalAspect", "CLEAR_2", quote("Green"), indent=4)]
    signal_type = block("SignalType", quote(SIGNAL_TYPE), children=[
        block("SignalFnType", "NORMAL", indent=3),
        block("SignalLightTex", quote("lamp"), indent=3),
        block("SignalLights", 2, children=lights, indent=3),
        block("SignalDrawStates", 2, children=draws, indent=3),
        block("SignalAspects", 2, children=aspects, indent=3),
        block("SignalNumClearAhead", 2, indent=3)], indent=2)
    sub = block("SignalSubObj", 0, quote("HEAD1"), quote("Home head"), children=[
        block("SigSubType", "SIGNAL_HEAD", indent=5),
        block("SigSubSType", quote(SIGNAL_TYPE), indent=5)], indent=4)
    shape = block("SignalShape", quote("DemoSignal.s"), quote("Demo home signal"), children=[
        block("SignalSubObjs", 1, children=[sub], indent=3)], indent=2)
    kids = [block("LightTextures", 1, children=[block("LightTex", quote("lamp"), quote("DemoLamp.ace"), 0, 0, 1, 1, indent=2)], indent=1),
            block("LightsTab", 2, children=[
                block("LightsTabEntry", quote("Red Light"), children=[block("colour", 255, 255, 0, 0, indent=3)], indent=2),
                block("LightsTabEntry", quote("Green Light"), children=[block("colour", 255, 0, 255, 0, indent=3)], indent=2)], indent=1),
            block("SignalTypes", 1, children=[signal_type], indent=1),
            block("SignalShapes", 1, children=[shape], indent=1),
            block("ScriptFiles", 1, children=[block("ScriptFile", quote(SIGNAL_SCRIPT_FILE), indent=2)], indent=1)]
    return header("h0t") + "".join(kids)


def signal_database(signals):
    """The route's signal units, one per signal item, named for the signalman's panel."""
    units = []
    for n, item in enumerate(signals, start=1):
        p = item.pose
        units.append(block("SignalUnit", children=[
            block("Position", 0, 0, p.x, p.y, p.z, indent=2), block("NumSigItems", 1, indent=2),
            block("Name", quote("Demo %d" % n), indent=2), block("UnitFlags", "0", indent=2),
            block("DefaultAspect", "Stop", indent=2)], indent=1))
    return header("D0t") + block("SignalUnits", len(units), children=units)


def signal_script():
    return (header("s1t") +
            "SCRIPT " + SIGNAL_TYPE + "\n"
            "// Red until the block ahead is clear, then green.\n"
            "extern float block_state ();\n"
            "extern float def_draw_state ();\n"
            "extern float state;\n"
            "extern float draw_state;\n"
            "if (block_state () ==# BLOCK_CLEAR) state = SIGASP_CLEAR_2;\n"
            "else state = SIGASP_STOP;\n"
            "draw_state = def_draw_state (state);\n")


def path_file(name, title, start, end, points):
    """points: (pose, kind) in path order; kind 2 marks a junction."""
    pdps = [block("TrackPDP", 0, 0, p.x, p.y, p.z, kind, 1, indent=1) for p, kind in points]
    nodes = []
    for i in range(len(points)):
        nxt = i + 1 if i + 1 < len(points) else 4294967295
        flags = "00000000"
        nodes.append(block("TrPathNode", flags, nxt, 4294967295, i, indent=2))
    track_path = block("TrackPath", children=[
        block("TrPathName", quote(name), indent=1), block("TrPathFlags", "00000000", indent=1),
        block("Name", quote(title), indent=1), block("TrPathStart", quote(start), indent=1),
        block("TrPathEnd", quote(end), indent=1),
        block("TrPathNodes", len(nodes), children=nodes, indent=1)])
    return header("P0t") + block("Serial", 1) + block("TrackPDPs", children=pdps) + track_path


def activity(path, consist, start):
    head = block("Tr_Activity_Header", children=[
        block("RouteID", ROUTE, indent=1), block("Name", quote("Demo goods run"), indent=1),
        block("Description", quote("Take the goods train along the main line to the north end."), indent=1),
        block("Briefing", quote("Mind the level crossing beyond the siding points."), indent=1),
        block("CompleteActivity", 1, indent=1), block("Type", 0, indent=1), block("Mode", 2, indent=1),
        block("StartTime", 10, 0, 0, indent=1), block("Season", 1, indent=1), block("Weather", 0, indent=1),
        block("PathID", path, indent=1), block("StartingSpeed", 0, indent=1),
        block("Duration", 0, 30, indent=1), block("Difficulty", 0, indent=1),
        block("Animals", 100, indent=1), block("Workers", 0, indent=1),
        block("FuelWater", 100, indent=1), block("FuelCoal", 100, indent=1), block("FuelDiesel", 100, indent=1)])
    train = block("Train", children=[
        block("ID", 1, indent=4), block("Consist", quote(consist), indent=4),
        block("TrainPlacement", children=[
            block("PointStart", 0, 0, start.x, start.y, start.z, indent=5),
            block("PointHeading", 0, 0, start.x, start.y, start.z + 10, indent=5)], indent=4),
        block("TrainStartTime", "10:00", indent=4)], indent=3)
    service = block("Service", children=[
        block("ID", 1, indent=2), block("Name", quote("Demo goods"), indent=2), block("Type", "Player", indent=2),
        block("Path", path, indent=2), block("ServiceStartup", children=[block("ServiceStarts", "10:00", indent=3)], indent=2),
        block("ServiceTrains", children=[train], indent=2)], indent=1)
    welcome = activity_file.message("ShowMessage", "Demo goods run", "Welcome to the demo line. Take the goods train north.", 4)
    events = block("GlobalEvents", children=[
        activity_file.event(1, [block("ActivityStarts", indent=4)], [welcome])])
    return (header("a0t") + block("Serial", 1) + head +
            block("Tr_Activity_File", children=[block("Player_Service_Definition", path, indent=1)]) +
            block("Services", children=[service]) + events)
