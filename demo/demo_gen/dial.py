"""A gauge's face: a scale of ticks round three quarters of a circle with its figures and unit,
light on dark, as a square of texels (row 0 at the top, as a texture is laid).

The scale runs clockwise as the needle turns: from `sweep` degrees left of straight up (the low
end of the range) to `sweep` degrees right of it (the high end). A figure stands at every fifth
of the range, a short tick at every tenth."""
import math

# 5 x 7 figures and letters, a row a string, '#' lit.
GLYPHS = {
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    "k": ["#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."],
    "m": [".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"],
    "h": ["#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "/": [".....", "....#", "...#.", "..#..", ".#...", "#....", "....."],
}
FIGURES = 5  # figures stand at every fifth of the range


def direction(fraction, sweep):
    """The unit step (right, down) from the middle towards a place of the scale."""
    angle = math.radians(-sweep + 2.0 * sweep * fraction)
    return math.sin(angle), -math.cos(angle)


def figure_text(value):
    return ("%.0f" % value) if abs(value - round(value)) < 1e-6 else ("%g" % value)


def face(size, dark, light, value_range, sweep):
    """Rows of (r, g, b, a); the figures follow value_range, as the needle's display gives it."""
    rows = [[dark] * size for _ in range(size)]
    middle = (size - 1) / 2.0
    scale = max(1, size // 64)  # texels per glyph dot

    def lit(x, y):
        if 0 <= x < size and 0 <= y < size:
            rows[y][x] = light

    def line(fraction, inner, outer, width):
        dx, dy = direction(fraction, sweep)
        steps = int((outer - inner) * 2) + 1
        for i in range(steps + 1):
            r = inner + (outer - inner) * i / steps
            for w in range(-width, width + 1):
                lit(int(round(middle + dx * r - dy * w * 0.5)), int(round(middle + dy * r + dx * w * 0.5)))

    def text(words, cx, cy, dot):
        width = len(words) * 6 * dot - dot
        left, top = int(round(cx - width / 2.0)), int(round(cy - 7 * dot / 2.0))
        for n, ch in enumerate(words):
            for gy, row in enumerate(GLYPHS[ch]):
                for gx, on in enumerate(row):
                    if on == "#":
                        for sx in range(dot):
                            for sy in range(dot):
                                lit(left + n * 6 * dot + gx * dot + sx, top + gy * dot + sy)

    low, high = value_range
    outer = size / 2.0 - 2
    for k in range(2 * FIGURES + 1):
        major = k % 2 == 0
        line(k / (2.0 * FIGURES), outer - (0.08 if major else 0.05) * size, outer, scale if major else scale // 2)
    for k in range(FIGURES + 1):
        dx, dy = direction(k / float(FIGURES), sweep)
        radius = 0.27 * size
        text(figure_text(low + (high - low) * k / FIGURES), middle + dx * radius, middle + dy * radius, scale)
    # The unit in the gap at the bottom, below the ends of the scale.
    text("km/h", middle, middle + 0.34 * size, max(1, scale // 2))
    return rows
