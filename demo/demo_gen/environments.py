"""The route's weathers: the environment files the route file names and the images they and the
sky use, as (path under the route folder, bytes)."""
from . import ace, route_files


def environment_files():
    files = []
    # Densities are particle counts around the camera; each particle is a 4 m quad, so the
    # textures hold a few small flakes or thin streaks each.
    for name, fog, precipitation in [("demo_clear.env", 3000, None),
                                     ("demo_rain.env", 1200, ("Rain", 2500, 8, "DemoRain.ace")),
                                     ("demo_snow.env", 800, ("Snow", 1500, 1.5, "DemoSnow.ace"))]:
        files.append(("ENVFILES/" + name, route_files.environment(fog, precipitation)))
    flakes = [(5, 7), (20, 3), (12, 18), (27, 24), (8, 28)]
    files.append(("ENVFILES/TEXTURES/DemoSnow.ace",
                  ace.ace(32, 32, lambda x, y: (255, 255, 255, 230 if any(abs(x - fx) + abs(y - fy) <= 1
                                                                          for fx, fy in flakes) else 0),
                          alpha=True)))
    streaks = [(4, 2), (15, 17), (26, 8)]
    files.append(("ENVFILES/TEXTURES/DemoRain.ace",
                  ace.ace(32, 32, lambda x, y: (190, 200, 220, 140 if any(x == sx and sy <= y < sy + 9
                                                                          for sx, sy in streaks) else 0),
                          alpha=True)))
    files.append(("ENVFILES/TEXTURES/DemoSky.ace", ace.ace(16, 16, lambda x, y: (90 + 8 * y, 140 + 6 * y, 230, 255))))
    files.append(("ENVFILES/TEXTURES/DemoSun.ace",
                  ace.ace(8, 8, lambda x, y: (255, 240, 200, 255 if (x - 3.5) ** 2 + (y - 3.5) ** 2 < 12 else 0),
                          alpha=True)))
    return files
