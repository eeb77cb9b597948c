/*
 * Builds small installation trees in temporary directories and runs the root search, the
 * tarvelo.ini parser and the mounting code on them. The mounting tests write the tree and the ini
 * text first, pass the result of read_vfs_config to mount_installation, and then judge the Vfs by
 * what it reads, which sources it lists and which paths do not exist. Refused names, missing mods
 * and links not followed are reported on stderr, so a capture must start before the mount and end
 * before its text is searched.
 */
#include <gtest/gtest.h>

#include "tarvelo/core/installation.h"
#include "test_support.h"

namespace tarvelo::core {
namespace {

namespace fs = std::filesystem;

// The search climbs from the given path through its parents: from r1.trk it passes R1 and Routes
// and stops at inst, the folder that holds Routes. A PACKS folder alone is enough to mark a root.
TEST(Installation, RootIsFoundFromAnyPathBelowIt) {
  test::TempDir dir;
  test::write_file(dir / "inst" / "Routes" / "R1" / "r1.trk", "x");
  fs::create_directories(dir / "packsonly" / "PACKS");
  fs::create_directories(dir / "nothing" / "deeper");
  EXPECT_EQ(find_installation_root(dir / "inst" / "Routes" / "R1" / "r1.trk"), dir / "inst");
  // fs::path holds "inst/" and "inst" to be different, so this passes only if the result comes
  // back without the trailing slash.
  EXPECT_EQ(find_installation_root(dir / "inst/"), dir / "inst");
  EXPECT_EQ(find_installation_root(dir / "packsonly"), dir / "packsonly");
  // Neither folder has a ROUTES or PACKS child, and the search must not fall back to the folder it
  // started from.
  EXPECT_FALSE(find_installation_root(dir / "nothing" / "deeper"));
  EXPECT_FALSE(find_installation_root(""));
  // The result carries the spelling on disk, Routes, and not the one asked for.
  EXPECT_EQ(find_child_nocase(dir / "inst", "ROUTES"), dir / "inst" / "Routes");
  EXPECT_FALSE(find_child_nocase(dir / "inst", "TRAINS"));
}

TEST(Installation, ConfigurationGrammar) {
  // Section names and keys match in any case. The BOM does not hide the first line, the empty item
  // between two commas is dropped, the text after ';' is cut off, "90s" yields its leading 90, and
  // the folders key under [Other] leaves the one from [VFS] as it was.
  const auto c = parse_vfs_config(
      "\xEF\xBB\xBF; comment line\r\n[VFS]\r\nFolders = ROUTES, , TRAINS ;comment\r\n"
      "hotreload = Off\r\nreconcileseconds = 90s\r\n# not a comment = x\r\n"
      "[Other]\r\nfolders = ignored\r\n"
      "[Mods]\r\nb\r\n5 = a\r\nc\r\nx =\r\n");
  EXPECT_EQ(c.folders, (std::vector<std::string>{"ROUTES", "TRAINS"}));
  EXPECT_EQ(c.hotreload, false);
  EXPECT_EQ(c.reconcileseconds, 90);
  // The numbered line sorts ahead of the bare names although it stands between them, and "x ="
  // adds no mod because its value is empty.
  EXPECT_EQ(c.mods, (std::vector<std::string>{"a", "b", "c"}));

  // Bare names are numbered from 1000000 upwards, so b takes 1000000 and the later "1000000 = d"
  // replaces it. Sorted by number that leaves a at 5, then d, then c.
  EXPECT_EQ(parse_vfs_config("[mods]\nb\n5 = a\nc\n1000000 = d\n").mods,
            (std::vector<std::string>{"a", "d", "c"}));
  // Only the first '=' splits the line; the rest belongs to the mod's name. A key that is not a
  // number still adds its mod.
  EXPECT_EQ(parse_vfs_config("[mods]\nname = with = sign\n").mods, (std::vector<std::string>{"with = sign"}));
  // A folders key with no value means no folders at all, whereas text without the key keeps the
  // default list, as the empty text shows further down.
  EXPECT_TRUE(parse_vfs_config("[vfs]\nfolders =\n").folders.empty());
  // Text without leading digits falls back to 180, but a written 0 is a value of its own and is
  // kept.
  EXPECT_EQ(parse_vfs_config("[vfs]\nreconcileseconds = abc\n").reconcileseconds, 180);
  EXPECT_EQ(parse_vfs_config("[vfs]\nreconcileseconds = 0\n").reconcileseconds, 0);
  // hotreload has three states: no value when the key is absent, false when it is there but empty,
  // and otherwise what the text says. A caller can thus tell "not set" from "off".
  EXPECT_FALSE(parse_vfs_config("[vfs]\n").hotreload.has_value());
  EXPECT_EQ(parse_vfs_config("[vfs]\nhotreload = TRUE\n").hotreload, true);
  EXPECT_EQ(parse_vfs_config("[vfs]\nhotreload =\n").hotreload, false);
  EXPECT_FALSE(parse_vfs_config("[vfs]\n").outside_links);
  EXPECT_TRUE(parse_vfs_config("[vfs]\nOutsideLinks = yes\n").outside_links);
  EXPECT_EQ(parse_vfs_config("").folders, default_vfs_config().folders);
  // The last of these shows that blanks and a carriage return around the word do not count.
  for (const char* yes : {"1", "true", "Yes", " ON\r"}) EXPECT_TRUE(parse_bool_setting(yes)) << yes;
  for (const char* no : {"0", "off", "", "y"}) EXPECT_FALSE(parse_bool_setting(no)) << no;
  // Blanks are trimmed and empty items dropped, but the repeated a stays, so the splitter does not
  // remove duplicates.
  EXPECT_EQ(split_folder_list(" a ,b,,a"), (std::vector<std::string>{"a", "b", "a"}));
}

// The same paths are placed in several sources, so the content read back shows which source won.
TEST(Installation, MountsInTheFixedOrder) {
  test::TempDir dir;
  const auto root = dir / "inst";
  test::write_file(root / "Routes" / "R" / "x.s", "folder");
  test::write_file(root / "Global" / "g.s", "global");
  test::write_file(root / "PACKS" / "base" / "b.zip", test::build_zip({test::stored("Routes/R/x.s", "base"),
                                                                       test::stored("Routes/R/base.s", "b"),
                                                                       test::stored("Global/g.s", "base")}));
  // The priority line in the pack's own ini is what gives p.zip its 3 in the expected order below.
  test::write_file(root / "PACKS" / "patch" / "p.zip",
                   test::build_zip({test::stored("ROUTES/R/x.s", "patch"),
                                    test::stored("tarvelo-pack.ini", "priority=3")}));
  test::write_file(root / "MODS_TARVELO" / "ModA" / "Routes" / "R" / "x.s", "mod a");
  test::write_file(root / "MODS_TARVELO" / "modb.zip",
                   test::build_zip({test::stored("Global/g.s", "mod b")}));
  // TRAINS is listed but has no folder on disk, so it adds no source and does not stop the mount.
  test::write_file(root / "tarvelo.ini",
                   "\xEF\xBB\xBF[vfs]\r\nfolders = ROUTES, GLOBAL, TRAINS ; comment\r\n[Mods]\r\n"
                   "missing\r\nmoda\r\nmodb.zip\r\n../escape\r\nsub/dir\r\n");
  fs::create_directories(dir / "escape");
  const auto config = read_vfs_config(root);
  Vfs vfs;
  testing::internal::CaptureStderr();
  mount_installation(vfs, root, config);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("mod not found: missing"), std::string::npos) << log;
  EXPECT_NE(log.find("mod name refused: ../escape"), std::string::npos) << log;
  EXPECT_NE(log.find("mod name refused: sub/dir"), std::string::npos) << log;

  // The patch has priority 3 and moda only 2, yet the mod's file is read: the kind of source ranks
  // before the priority, which orders sources within a kind.
  EXPECT_EQ(*vfs.read(*VirtualPath::parse("routes/r/x.s")), "mod a");
  EXPECT_EQ(*vfs.read(*VirtualPath::parse("GLOBAL/G.S")), "mod b");
  // No later source holds base.s, so the base pack shows through.
  EXPECT_EQ(*vfs.read(*VirtualPath::parse("routes/r/base.s")), "b");
  const auto sources = vfs.sources();
  std::vector<std::string> order;
  for (const auto& s : sources)
    order.push_back(s.name + ":" + std::string(source_kind_name(s.kind)) + ":" + std::to_string(s.priority));
  // The missing first mod still used up its number.
  EXPECT_EQ(order, (std::vector<std::string>{"b.zip:base:0", "Routes:folder:0", "Global:folder:0",
                                             "p.zip:patch:3", "moda:mod:2", "modb.zip:mod:3"}));
  // The folder source is called Routes as on disk, while its mount point has the folded key. moda,
  // in contrast, keeps the ini's spelling although the folder is ModA.
  EXPECT_EQ(sources[1].mount_point.key, "routes");
  // The whole installation is mounted with one index build, and that first build reports no
  // changes.
  EXPECT_EQ(vfs.stats().generation, 1u);
  EXPECT_TRUE(vfs.take_changes().empty());
}

TEST(Installation, EmptyFolderListMountsOnlyPacksAndMods) {
  test::TempDir dir;
  test::write_file(dir / "ROUTES" / "a.s", "a");
  test::write_file(dir / "PACKS" / "base" / "b.zip", test::build_zip({test::stored("b.s", "b")}));
  test::write_file(dir / "tarvelo.ini", "[vfs]\nfolders=\n");
  Vfs vfs;
  mount_installation(vfs, dir.path(), read_vfs_config(dir.path()));
  // The loose file is on disk under ROUTES, so only the empty folder list keeps it out.
  EXPECT_FALSE(vfs.exists(*VirtualPath::parse("routes/a.s")));
  EXPECT_TRUE(vfs.exists(*VirtualPath::parse("b.s")));
}

TEST(Installation, FolderAndModNamesThatLeaveTheirFolderAreRefused) {
  test::TempDir dir;
  const auto root = dir / "inst";
  test::write_file(root / "Routes" / "a.s", "a");
  test::write_file(dir / "outside" / "o.s", "outside");
  test::write_file(root / "Routes" / "Sub" / "s.s", "s");
  test::write_file(root / "MODS_TARVELO" / "m" / "m.s", "m");
  const std::string outside = (dir / "outside").string();
  // Routes and m stand last in their lists to show that a refused name does not end the reading of
  // the names after it.
  test::write_file(root / "tarvelo.ini", "[vfs]\nfolders = ../outside, " + outside +
                                             ", Routes/Sub, Routes\\Sub, .., Routes\n"
                                             "[mods]\n" +
                                             outside + "\n..\\outside\nm\n");
  Vfs vfs;
  testing::internal::CaptureStderr();
  mount_installation(vfs, root, read_vfs_config(root));
  const std::string log = testing::internal::GetCapturedStderr();
  // The newline belongs to the text searched for: without it ".." would also be found in the
  // message about "../outside".
  for (const std::string& name :
       std::vector<std::string>{"../outside", outside, "Routes/Sub", "Routes\\Sub", ".."})
    EXPECT_NE(log.find("vfs: tarvelo.ini: folder name refused: " + name + "\n"), std::string::npos)
        << name << "\n"
        << log;
  for (const std::string& name : std::vector<std::string>{outside, "..\\outside"})
    EXPECT_NE(log.find("vfs: tarvelo.ini: mod name refused: " + name + "\n"), std::string::npos)
        << name << "\n"
        << log;
  std::vector<std::string> names;
  for (const auto& s : vfs.sources()) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Routes", "m"}));
  EXPECT_FALSE(vfs.exists(*VirtualPath::parse("o.s")));
  EXPECT_FALSE(vfs.exists(*VirtualPath::parse("s.s")));
  // Sub is refused as a mount of its own, but its files are still reached through Routes, under
  // their full path.
  EXPECT_TRUE(vfs.exists(*VirtualPath::parse("routes/sub/s.s")));
  // A mod's content is mounted at the top, without the mod's folder name in the path.
  EXPECT_TRUE(vfs.exists(*VirtualPath::parse("m.s")));
}

}  // namespace
// Folders and files reached through symbolic links read like any other while the links stay in
// the installation; a link out of it is followed only when tarvelo.ini allows it, and a link back
// to a folder of the walk is not entered again.
TEST(Installation, SymbolicLinksInsideAreFollowedOutsideOnlyWhenAllowed) {
  test::TempDir dir;
  const auto root = dir / "inst";
  test::write_file(root / "TRAINS" / "TRAINSET" / "Real" / "a.wag", "real");
  test::write_file(root / "STORE" / "Kept" / "k.wag", "kept");
  test::write_file(dir / "elsewhere" / "Far" / "f.wag", "far");
  test::write_file(dir / "elsewhere" / "lone.wag", "lone");
  const auto trainset = root / "TRAINS" / "TRAINSET";
  // A relative target counts from the link's own folder, so this one leads to inst/STORE/Kept.
  // That is outside TRAINS but inside the installation, which is the boundary that matters.
  fs::create_directory_symlink("../../STORE/Kept", trainset / "Kept");
  fs::create_directory_symlink(dir / "elsewhere" / "Far", trainset / "Far");
  fs::create_symlink("Real/a.wag", trainset / "a-link.wag");
  fs::create_symlink(dir / "elsewhere" / "lone.wag", trainset / "lone.wag");
  // This leads from Real back up to TRAINSET, so a walk that entered it would meet Real and the
  // link again and again.
  fs::create_directory_symlink("..", trainset / "Real" / "loop");

  // Rewrites the ini, mounts into a new Vfs and returns those of the five paths that exist, in the
  // order listed. The empty ini leaves outsidelinks at its default, which is off.
  const auto seen = [&](bool allowed) {
    test::write_file(root / "tarvelo.ini", allowed ? "[vfs]\noutsidelinks = yes\n" : "");
    Vfs vfs;
    ::testing::internal::CaptureStderr();
    mount_installation(vfs, root, read_vfs_config(root));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // A refusal names the link and the setting that would follow it.
    const std::string far =
        "vfs: not following a link that leads out of the installation: " + (trainset / "Far").string() +
        " -> ";
    EXPECT_EQ(log.find(far) != std::string::npos, !allowed) << log;
    EXPECT_EQ(log.find("(outsidelinks = yes in [vfs] of tarvelo.ini follows it)\n") != std::string::npos,
              !allowed)
        << log;
    std::vector<std::string> found;
    for (const char* path :
         {"TRAINS/TRAINSET/Real/a.wag", "TRAINS/TRAINSET/Kept/k.wag", "TRAINS/TRAINSET/a-link.wag",
          "TRAINS/TRAINSET/Far/f.wag", "TRAINS/TRAINSET/lone.wag"})
      if (vfs.exists(*VirtualPath::parse(path))) found.push_back(path);
    EXPECT_EQ(vfs.read(*VirtualPath::parse("TRAINS/TRAINSET/Kept/k.wag")), "kept");
    // Expected under both settings: allowing links out of the installation does not open the loop.
    EXPECT_FALSE(vfs.exists(*VirtualPath::parse("TRAINS/TRAINSET/Real/loop/Real/a.wag")));
    return found;
  };
  EXPECT_EQ(seen(false), (std::vector<std::string>{"TRAINS/TRAINSET/Real/a.wag", "TRAINS/TRAINSET/Kept/k.wag",
                                                   "TRAINS/TRAINSET/a-link.wag"}));
  EXPECT_EQ(seen(true), (std::vector<std::string>{"TRAINS/TRAINSET/Real/a.wag", "TRAINS/TRAINSET/Kept/k.wag",
                                                  "TRAINS/TRAINSET/a-link.wag", "TRAINS/TRAINSET/Far/f.wag",
                                                  "TRAINS/TRAINSET/lone.wag"}));
}

}  // namespace tarvelo::core
