#!/usr/bin/env python3
"""Writes the demo installation: a short route with a passing loop, a halt, a siding and a
level crossing, and a small goods train to run on it. Everything in it is made here.

usage: make_demo_root.py OUT_FOLDER

OUT_FOLDER is emptied of an earlier demo root first (only the folders this script writes).
There is no default folder: nothing is written unless one is named.
"""
import math
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from demo_gen import ace, activity, cab, environments, route_files, sd, shape, stock, terrain, track, wav, world  # noqa: E402
from demo_gen.layout import CURVE, GRADE, HIGH, LEVEL, OFFSET, SECTIONS, SHAPES, THROW, Layout, section_length  # noqa: E402
from demo_gen.shape import Part  # noqa: E402
from demo_gen.simis import write  # noqa: E402

ROUTE = route_files.ROUTE
# Metres from the south end to the goods train's front: the train and some room fit behind it.
GOODS_FRONT = 100.0
GREY, DARK, RED, GREEN = (128, 128, 128, 255), (60, 60, 64, 255), (170, 40, 30, 255), (40, 120, 50, 255)
BROWN, CREAM, YELLOW, WHITE = (110, 70, 40, 255), (220, 210, 180, 255), (230, 190, 40, 255), (240, 240, 240, 255)


def shape_pair(folder, name, parts, image, lights=(), distances=(2000.0,), frames=0, exterior=None):
    """A shape and its description; the bounding box is taken from the parts."""
    write(os.path.join(folder, name), shape.compressed_shape(parts, image, distances, frames))
    low = [min(p.low[a] + p.at[a] for p in parts) for a in range(3)]
    high = [max(p.high[a] + p.at[a] for p in parts) for a in range(3)]
    write(os.path.join(folder, name[:-2] + ".sd"), sd.shape_description(name, low, high, lights, exterior))


def switch_parts(length, curve):
    """The bed of a switch and its two blades. The blades pivot at their heel and are set for
    the straight road at frame 0 and thrown towards the curve (curve: the turn's angle) at frame 1."""
    side = 1.0 if SECTIONS[curve][2] > 0 else -1.0
    wide = 1.3 + OFFSET
    bed = Part("MAIN", (-wide if side < 0 else -1.3, 0.0, 0.0), (wide if side > 0 else 1.3, 0.25, length))
    throw = 0.012 * side  # radians about y: the toe moves about 0.1 m across
    turns = ((0, (0.0, 0.0, 0.0, 1.0)), (1, (0.0, math.sin(throw / 2), 0.0, math.cos(throw / 2))))
    blades = [Part("BLADE%d" % n, (-0.03, 0.0, -8.0), (0.03, 0.15, 0.0), 0, (x, 0.25, 10.0), turns)
              for n, x in ((1, -0.72), (2, 0.72))]
    return [bed] + blades


def track_shapes(root):
    folder = os.path.join(root, "GLOBAL", "SHAPES")
    for shid, (name, paths) in SHAPES.items():
        length = max(sum(section_length(s) for s in path) for path in paths)
        if len(paths) > 1:
            shape_pair(folder, name, switch_parts(length, paths[1][0]), "DemoTrack.ace", frames=2)
            continue
        shape_pair(folder, name, [Part("MAIN", (-1.3, 0.0, 0.0), (1.3, 0.25, length))], "DemoTrack.ace")
    write(os.path.join(root, "GLOBAL", "TEXTURES", "DemoTrack.ace"), ace.checker(BROWN, GREY))
    write(os.path.join(root, "GLOBAL", "tsection.dat"), track.tsection_dat())


def route_shapes(route):
    folder = os.path.join(route, "SHAPES")
    textures = os.path.join(route, "TEXTURES")
    lamp = sd.light((0.0, 4.8, 0.0), (0.0, 0.8, 0.0), ["light_sphere", "night_auto"])
    door_lamp = sd.light((0.0, 3.2, -3.0), (0.0, 0.2, -3.0), ["light_sphere", "night_only"], attenuation=(1.0, 1.0, 0.0))
    flasher = [sd.light((x, 1.6, 0.0), (x, 1.6, 2.0), ["flash", "red"], colour="ffff2000") for x in (-0.3, 0.3)]
    shape_pair(folder, "DemoSignal.s", [Part("MAIN", (-0.1, 0.0, -0.1), (0.1, 5.0, 0.1)),
                                        Part("HEAD1", (-0.3, -0.5, -0.1), (0.3, 0.5, 0.1), 0, (0.0, 4.4, 0.0))],
               "DemoSignal.ace")
    shape_pair(folder, "DemoSpeedPost.s", [Part("MAIN", (-0.05, 0.0, -0.05), (0.05, 2.2, 0.05))], "DemoSpeedPost.ace")
    shape_pair(folder, "DemoCrossing.s", [Part("MAIN", (-4.0, 0.0, -3.0), (4.0, 0.1, 3.0)),
                                          Part("POST", (-0.1, 0.0, -0.1), (0.1, 2.0, 0.1), 0, (-4.5, 0.0, 0.0))],
               "DemoCrossing.ace", flasher)
    shape_pair(folder, "DemoStation.s", shape.box(12.0, 6.0, 4.0), "DemoStation.ace", [door_lamp])
    shape_pair(folder, "DemoLamppost.s", [Part("MAIN", (-0.08, 0.0, -0.08), (0.08, 5.0, 0.08))], "DemoLamppost.ace", [lamp])
    shape_pair(folder, "DemoShed.s", shape.box(20.0, 8.0, 5.0), "DemoShed.ace")
    shape_pair(folder, "DemoPlatform.s", shape.box(200.0, 3.0, 0.9), "DemoPlatform.ace")
    # A buffer stop: a beam across the rails at buffer height on a low block.
    shape_pair(folder, "DemoBuffer.s", [Part("MAIN", (-1.2, 0.0, 0.0), (1.2, 0.8, 1.5)),
                                        Part("BEAM", (-1.6, 0.8, 0.0), (1.6, 1.3, 0.4))], "DemoBuffer.ace")
    for name, a, b in [("DemoSignal", DARK, WHITE), ("DemoSpeedPost", WHITE, DARK), ("DemoCrossing", RED, WHITE),
                       ("DemoStation", RED, CREAM), ("DemoLamppost", DARK, GREY), ("DemoShed", BROWN, DARK),
                       ("DemoPlatform", GREY, CREAM), ("DemoDigits", WHITE, DARK),
                       ("DemoBuffer", RED, WHITE)]:
        write(os.path.join(textures, name + ".ace"), ace.checker(a, b))
    write(os.path.join(textures, "DemoLamp.ace"), ace.ace(8, 8, lambda x, y: (255, 255, 255, 255 if 2 <= x < 6 and 2 <= y < 6 else 0), alpha=True))
    write(os.path.join(textures, "DemoTree.ace"), ace.ace(16, 16, lambda x, y: (40, 110, 40, 255 if abs(x - 8) < 1 + y // 2 else 0), alpha=True))


def build_items(layout):
    v = layout.vectors
    items = []

    def add(item):
        item.id = len(items)
        items.append(item)
        item.node.items.append(item)
        return item

    # Distances on the nodes that leave a junction count from the switch: the plain track begins
    # after its straight road (THROW) or its curve (CURVE).
    signals = [add(track.Item("SignalItem", v[2], 560.0, type=route_files.SIGNAL_TYPE, junction=3))]
    speed_posts = [add(track.Item("SpeedPostItem", v[4], THROW + 20.0, kph=60))]
    start = track.Item("PlatformItem", v[4], THROW + 150.0, name="Demo Halt Up", station="Demo Halt")
    end = track.Item("PlatformItem", v[4], THROW + 350.0, name="Demo Halt Up", station="Demo Halt")
    start.extra["link"], end.extra["link"] = end, start
    add(start), add(end)
    signals.append(add(track.Item("SignalItem", v[4], THROW + 505.0, type=route_files.SIGNAL_TYPE)))
    signals.append(add(track.Item("SignalItem", v[5], CURVE + 470.0, type=route_files.SIGNAL_TYPE)))
    speed_posts.append(add(track.Item("SpeedPostItem", v[9], THROW + 20.0, kph=40)))
    crossing = add(track.Item("LevelCrItem", v[9], 700.0 - v[9].start.z))
    s_start = track.Item("SidingItem", v[11], CURVE + 45.0, name="Demo Goods Siding")
    s_end = track.Item("SidingItem", v[11], CURVE + 130.0, name="Demo Goods Siding")
    s_start.extra["link"], s_end.extra["link"] = s_end, s_start
    add(s_start), add(s_end)
    return items, signals, speed_posts, crossing


def route(root, layout):
    folder = os.path.join(root, "ROUTES", ROUTE)
    v = layout.vectors
    items, signals, speed_posts, crossing = build_items(layout)
    objects = track.TrackObjects(layout)
    write(os.path.join(folder, ROUTE + ".tdb"), track.track_db(layout, objects, items))
    start = v[2].at(20.0)
    write(os.path.join(folder, ROUTE + ".trk"), route_files.route_file(start))

    platform = v[4].at(THROW + 250.0)
    scenery = [("DemoPlatform.s", world.beside(platform, -3.2)), ("DemoStation.s", world.beside(platform, -9.0))]
    scenery += [("DemoLamppost.s", world.beside(v[4].at(THROW + d), -4.2)) for d in (170.0, 220.0, 280.0, 330.0)]
    scenery.append(("DemoShed.s", world.beside(v[11].at(CURVE + 90.0), 7.0)))
    # Every end of the track has a buffer stop just past it, facing the line.
    scenery += [("DemoBuffer.s", layout.ends[i]) for i in (10, 12)]
    south = layout.ends[1].copy()
    south.heading += math.pi
    scenery.append(("DemoBuffer.s", south))
    write(os.path.join(folder, "WORLD", "w+000000+000000.w"),
          world.world_tile(objects, signals, speed_posts, crossing, scenery, (-200.0, 100.0)))
    write(os.path.join(folder, "WORLD", "w+000000+000000.ws"), world.world_sounds([("DemoBell.sms", crossing.pose)]))
    far_lamp = layout.ends[1].copy()
    far_lamp.x, far_lamp.z = -1000.0, -850.0
    write(os.path.join(folder, "WORLD", "w+000001+000000.w"),
          world.world_tile(None, [], [], None, [("DemoLamppost.s", far_lamp)], (300.0, -300.0)))

    route_shapes(folder)
    for path, data in environments.environment_files():
        write(os.path.join(folder, *path.split("/")), data)

    # The ground of tile (0, 0) follows the main line, which runs north along x = 0 and climbs its
    # grade beyond the level stretch at its south end; the tile east of it stays flat.
    grade_start = layout.ends[1].z + LEVEL
    line = terrain.heights(lambda x, z: min(max(z - grade_start, 0.0) * GRADE, HIGH))
    for tile_x, heights in ((0, line), (1, terrain.flat_heights())):
        name = terrain.tile_name(tile_x, 0)
        write(os.path.join(folder, "TILES", name + ".t"), terrain.terrain_file(0.0, "DemoGrass.ace"))
        write(os.path.join(folder, "TILES", name + "_y.raw"), heights)
    write(os.path.join(folder, "TERRTEX", "DemoGrass.ace"), ace.checker((70, 120, 50, 255), (80, 130, 55, 255), 32, 8))

    write(os.path.join(folder, "sigcfg.dat"), route_files.sigcfg())
    write(os.path.join(folder, route_files.SIGNAL_SCRIPT_FILE), route_files.signal_script())
    write(os.path.join(folder, ROUTE + ".rtsdb"), route_files.signal_database(signals))
    write(os.path.join(folder, "SOUND", "DemoBell.sms"), stock.bell_sounds("DemoBell.wav"))
    write(os.path.join(folder, "SOUND", "DemoBell.wav"), wav.hum(0.4, base=660.0))

    j3, j6, j8 = (layout.junctions[i][0] for i in (3, 6, 8))
    # A point at the halt keeps the main line's path off the loop, which is as long.
    main = [(start, 1), (j3, 2), (v[4].at(THROW + 250.0), 1), (j6, 2), (j8, 2), (v[9].at(THROW + 340.0), 1)]
    # The loop's train starts ahead of the main line's and ends in the loop short of its signal,
    # so that both can run at once: one waits at J3 while the other turns into the loop.
    loop = [(v[2].at(140.0), 1), (j3, 2), (v[5].at(CURVE + 240.0), 1), (v[5].at(CURVE + 440.0), 1)]
    write(os.path.join(folder, "PATHS", "Demo_Main.pat"),
          route_files.path_file("Demo_Main", "Main line north", "South End", "North End", main))
    write(os.path.join(folder, "PATHS", "Demo_Loop.pat"),
          route_files.path_file("Demo_Loop", "Through the loop", "South End", "Loop North", loop))
    # The goods train's front stands where its whole length fits behind it on the level line.
    write(os.path.join(folder, "RTS_ACT", "Demo_Goods.act"),
          route_files.activity("Demo_Main", "Demo_Goods", v[2].at(GOODS_FRONT)))
    write(os.path.join(folder, "RTS_ACT", "Demo_Service.act"), activity.stopping_service(v, ROUTE, v[4].at(THROW + 250.0)))


def wheel_parts():
    """A wheel at each end of the car, hung on its body."""
    return [Part("WHEELS11", (-0.1, -0.46, -0.46), (0.1, 0.46, 0.46), 0, (0.0, 0.46, -3.5)),
            Part("WHEELS12", (-0.1, -0.46, -0.46), (0.1, 0.46, 0.46), 0, (0.0, 0.46, 3.5))]


def bogie_parts():
    """The same wheels, each carried by a bogie frame 3.5 m from the car's middle."""
    return [Part("BOGIE1", (-1.2, 0.3, -0.9), (1.2, 0.7, 0.9), 0, (0.0, 0.0, -3.5)),
            Part("BOGIE2", (-1.2, 0.3, -0.9), (1.2, 0.7, 0.9), 0, (0.0, 0.0, 3.5)),
            Part("WHEELS11", (-0.1, -0.46, -0.46), (0.1, 0.46, 0.46), 1, (0.0, 0.46, 0.0)),
            Part("WHEELS12", (-0.1, -0.46, -0.46), (0.1, 0.46, 0.46), 2, (0.0, 0.46, 0.0))]


def rolling_stock(root):
    trainset = os.path.join(root, "TRAINS", "TRAINSET")
    loco = os.path.join(trainset, stock.ENGINE)
    write(os.path.join(loco, stock.ENGINE + ".eng"), stock.engine_file())
    headlight = sd.light((0.0, 2.6, 6.1), (0.0, 2.0, 40.0), ["light_cone", "headlight"], radius=1.5)
    shape_pair(loco, stock.ENGINE + ".s",
               [Part("MAIN", (-1.4, 1.0, -6.0), (1.4, 3.2, 6.0)),
                Part("CAB", (-1.4, 0.0, -1.6), (1.4, 0.8, 1.6), 0, (0.0, 3.2, 3.5)),
                Part("WHEELS11", (-0.1, -0.46, -0.46), (0.1, 0.46, 0.46), 0, (0.0, 0.46, -4.0)),
                Part("WHEELS12", (-0.1, -0.46, -0.46), (0.1, 0.46, 0.46), 0, (0.0, 0.46, 4.0))],
               stock.ENGINE + ".ace", [headlight], distances=(300.0, 2000.0))
    write(os.path.join(loco, stock.ENGINE + ".ace"), ace.checker(YELLOW, DARK, 16, 8))
    write(os.path.join(loco, "SOUND", stock.ENGINE + ".sms"), stock.engine_sounds("DemoLocoHum.wav"))
    write(os.path.join(loco, "SOUND", "DemoLocoHum.wav"), wav.hum(0.5))
    cab_folder = os.path.join(loco, "CABVIEW3D")
    write(os.path.join(cab_folder, cab.SHAPE), shape.compressed_shape(cab.parts(), cab.IMAGE, frames=60))
    write(os.path.join(cab_folder, cab.SHAPE[:-2] + ".sd"), cab.description())
    write(os.path.join(cab_folder, cab.IMAGE), cab.image())
    for name, colour in cab.SCREEN_TEXTURES:
        write(os.path.join(cab_folder, name), ace.plain(colour))
    write(os.path.join(loco, "CABVIEW", stock.ENGINE + ".cvf"), cab.cab_view_file())
    # The wagons' sounds: the boxcar's is shared in SOUND; the flat's own copy does not read, so
    # the flat stays silent although SOUND holds a good one.
    shared = os.path.join(root, "SOUND")
    write(os.path.join(shared, "DemoBoxcar.sms"), stock.boxcar_sounds("DemoClank.wav"))
    write(os.path.join(shared, "DemoClank.wav"), wav.hum(0.15, base=220.0))
    write(os.path.join(shared, "DemoFlat.sms"), stock.bell_sounds("DemoClank.wav"))
    write(os.path.join(trainset, "DemoFlat", "SOUND", "DemoFlat.sms"), stock.broken_sounds())
    for name, height, colour in [("DemoBoxcar", 3.8, BROWN), ("DemoFlat", 1.4, GREY)]:
        folder = os.path.join(trainset, name)
        write(os.path.join(folder, name + ".wag"), stock.wagon_file(name))
        shape_pair(folder, name + ".s", [Part("MAIN", (-1.45, 1.0, -5.0), (1.45, height, 5.0))] +
                   (bogie_parts() if name == "DemoBoxcar" else wheel_parts()), name + ".ace",
                   exterior=stock.boxcar_exterior() if name == "DemoBoxcar" else None)
        write(os.path.join(folder, name + ".ace"), ace.checker(colour, DARK, 16, 4))
    consists = os.path.join(root, "TRAINS", "CONSISTS")
    write(os.path.join(consists, "Demo_Goods.con"),
          stock.consist("Demo Goods", ["DemoBoxcar", "DemoBoxcar", "DemoFlat", "DemoFlat"]))
    write(os.path.join(consists, "Demo_Light.con"), stock.consist("Demo Light Engine", ["DemoFlat"]))


def main(argv):
    args = argv[1:]
    if args in (["--help"], ["-h"]):
        sys.stdout.write(__doc__)
        return 0
    # A name that looks like an option is a mistyped option, never a folder to fill.
    if len(args) != 1 or args[0].startswith("-") or not args[0]:
        sys.stderr.write(__doc__)
        return 2
    root = args[0]
    for top in ("GLOBAL", "ROUTES", "TRAINS"):
        shutil.rmtree(os.path.join(root, top), ignore_errors=True)
    os.makedirs(root, exist_ok=True)
    layout = Layout()
    layout.check()
    track_shapes(root)
    route(root, layout)
    rolling_stock(root)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
