/*
 * Holds the command line help as one fixed text. run_program prints it to standard output for
 * --help and returns 0, or to standard error after a line with the reason when the arguments start
 * nothing, and then returns 2.
 */
#include "tarvelo/viewer/shell/program/viewer_usage.h"

namespace tarvelo::viewer {

// The text is kept by hand and nothing ties it to the parsing, so an option or default changed
// there must be changed here too. The forms at its top follow run_program: --ace counts only as
// the first of exactly two words, and --view only directly after --window, while --route and
// --shape may come later. "--window --fps-limit 60 --shape a.s" thus starts the shape a.s with
// "--fps-limit 60" as its options.
std::string viewer_usage() {
  // A raw string: line breaks, indentation and quotes are printed as they stand, and a comment
  // placed inside would be printed too. The text begins right after the opening bracket so that no
  // blank line comes first, and ends with a line break. A closing bracket directly followed by a
  // double quote would end it early.
  return R"(usage: tarvelo_viewer --window --route <route folder, or a route name with --root> [options]
       tarvelo_viewer --window --shape <shape file> [options]
       tarvelo_viewer --window --view <saved view name or file> [options]
       tarvelo_viewer --window --mp-connect <host[:port]> --mp-nick <nick> [--root <RTS folder>] [options]
       tarvelo_viewer --ace <texture file>      checks a texture's upload to the GPU
       tarvelo_viewer --help                    this text
The menu (tarvelo_game) starts the simulator with these options.
Content:
  --root <folder>            the RTS installation; a route or shape is named under it
  --mount <folder or pack>   a mod above every source (repeatable)
  --no-hot-reload            no reload of changed content files
The player's train (a route):
  --consist <name>           the consist to drive, from TRAINS/CONSISTS
  --path <name or file>      its path: a name of the route's PATHS, or a .pat file of that route
  --start cold|on            start with everything off, or powered and standing (else running)
  --spawn cab|car|above      where the player starts
  --activity <name>          an activity of the route's RTS_ACT instead
  --situation <file>         a saved situation; --save-situation <name> saves one
  --track-control            opens the track control panel
Network game:
  --mp-connect <host[:port]> joins a tarvelo-server game (port 800 when none is given)
  --mp-nick <nick>           1 to 15 characters; --mp-console joins as the dispatcher's console
  --mp-snapshot <file>       shows a saved snapshot; --mp-save-snapshot <file> saves the joined one
Clock, weather and sound:
  --time HH:MM  --speed <factor>  --season spring|summer|autumn|winter  --weather clear|snow|rain
  --paused  --no-sound  --sound-offline  --volume <0..1>
Graphics (the settings file holds the rest):
  --backend auto|vulkan|dx12|opengl  --window-mode windowed|borderless|fullscreen  --fps-limit <n>
  --msaa <1|2|4|8>  --no-vsync  --hdr  --experimental  --no-batching  --reshade-depth on|off
  --shadow-cache on|off  --cab-shadows on|off  --parallel-recording on|off  --multi-draw on|off
  --shadow-settings <distance,size,cascades,softness>  --effects <shadows,clusters,ao,aerial,show-ao>
  --headlight-reach <n>  --lamp-shadows <n>  --ground-bounce <n>  --lamps-daylight <n>  --light-range <m>
Capture runs (tests): the window opens off screen, the picture is written and a report printed;
exit 0 when the picture was written and every step held, else non-zero.
  --capture <file.ppm>       the picture; --capture-at <seconds> when (10), --capture-size <WxH>
  --capture-step <seconds>   the scene time each frame counts (0.1 at most), however long it took
  --capture-camera <eye x y z, look-at x y z> with --capture-car <car>: a camera on a car
  --capture-cab  --capture-menu <car>  --capture-inspect  --capture-uncouple <car>
  --capture-drive <train>  --capture-board <car>  --capture-passage <car>  --capture-switch <switch> <value>
  --capture-ok  --capture-report  --capture-tape
  --capture-driving "<step>; <step>; ..."   drives the player's train, each step in turn, as keys:
      release        the train and engine brakes off
      forward        the reverser forward
      notch <n>      the throttle to notch n
      run <metres>   until the train has run so far
      halt           brakes to a stop at the far end of the next platform ahead
      stopped        until the train stands again (after it has moved)
      putback        the train back on its path's start
    A step that cannot finish fails the capture with the reason; an unknown word is said and skipped.
)";
}

}  // namespace tarvelo::viewer
