"""SIMIS text files: the 8-bit header and a small writer of bracketed blocks."""
import os

# The header of an uncompressed 8-bit SIMIS text file; kind is the three letters after "JINX0",
# such as "T0t" for track data or "w0t" for a world file.
def header(kind):
    return "SIMISA@@@@@@@@@@JINX0" + kind + "______\r\n\r\n"


def fmt(value):
    """Numbers as content writes them: integers plainly, floats with up to six decimals."""
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        text = ("%.6f" % value).rstrip("0").rstrip(".")
        return "0" if text in ("-0", "") else text
    return str(value)


def quote(text):
    return '"' + text + '"'


def block(name, *values, children=(), indent=0):
    """One block: name ( values ) on a line, or with its children on the lines below."""
    pad = "\t" * indent
    head = pad + name + " ("
    if values:
        head += " " + " ".join(fmt(v) for v in values)
    if not children:
        return head + " )\n"
    return head + "\n" + "".join(children) + pad + ")\n"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if isinstance(data, str):
        data = data.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")
    with open(path, "wb") as f:
        f.write(data)
