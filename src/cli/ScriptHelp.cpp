// "orva help script": the package format and the install-script language, for authors.
#include "cli/Commands.h"

namespace cli {

namespace {

// This is the first of the three help parts ScriptHelp prints in order. Several of its rules are
// the ones CheckScript reports: copyfile and none lines do nothing, uninstall is refused in a
// package, textfile runs only with a slot of 1 or more, and CR-only line ends are refused. Remarks
// begin with # or ;, and readme.txt is left out of the unused-entry check. The patch layout it
// describes is the one WritePatchData writes: a 13-byte head, then a record count that
// ReadPatchRecords takes as signed, and records whose byte count stays within 255.
constexpr std::string_view kScriptHelp = R"(A package is a ZIP archive with the extension .ovx in the patch folder. Its name tells
the tab it is listed on: tiecd-, tie-, xvt-, bop- or xwa- at the start for a ship patch
of that game, "orva-" anywhere in the name for a base package (tab 0); "_" shows as a
blank. A name that holds "orva" without the "-" is listed on no tab.

Entries of a package:
  install.cfg    the script (below); required
  header.bmp     a Windows bitmap, shown in the window's banner (400 x 100 pixels)
                 once the package is installed or removed; optional
  readme.txt     shown by View Patch Readme and orva readme; optional
  data entries   patch data and replacement lines, named by patchfile and textfile
                 lines; each name must hold one of the data marks .zt .t95 .114 .bop
                 .202 .txt .1 .2 .3 (anywhere, in that case), which keep an entry out of
                 the game folder
  every other    copied into the game folder under its name, sub-folders included
  entry          (FlightModels/ship.opt); no line is needed. Names may not hold a
                 blank, tab or apostrophe, nor lead outside the game folder.

The script. Lines end with LF or CR LF; empty lines are passed over; the words of a line
are separated by blanks, tabs or apostrophes (so names cannot hold them); case does not
matter: every line is read in lower case. A line whose first word is no command is passed
over; orva check and orva pack point such lines out, except remarks: lines whose first
word begins with # or ;.

Commands, with their arguments in order:
  game GAME
      The game the package is for; it must come before the slot line. Every package
      needs one.
  slot N
      The craft slot the package takes in its game, a number from 0 up. At install:
      the game folder must hold the base package's file RADuvev\back.ov, and no other
      installed package may hold slot N; the slot is then recorded as the package's.
      At removal: the slot is free again. A package without slot line is a base
      package.
  patchfile ENTRY FILE
      Changes bytes of the game file FILE (its path below the game folder) as the patch
      data ENTRY says; FILE must exist, and the file keeps its length. Patch data: 13
      bytes of any head, a 16-bit record count, then per record a 32-bit offset, an
      8-bit byte count and the new bytes (little-endian); make it with orva mkpatch. At
      install the bytes it replaces (with a slot of 1 or more), or the whole file
      (without), are saved in the backup archive; the removal puts them back.
  textfile ENTRY FILE FIRST [COUNT]
      Replaces COUNT lines (1 when left out) of the text file FILE, from line FIRST on
      (counted from 1), by the first COUNT lines of ENTRY; every line keeps the line end
      (LF or CR LF) it has in the file. Runs only in packages with a slot of 1 or more;
      other packages pass over the line. At install the replaced lines are saved; the
      removal writes them back.
  deletefile FILE
      Deletes the game file FILE; a file that is not there is no error.
  copyfile ...
  none ...
      Do nothing: every ordinary entry is copied without any line, and a none line is
      a remark.
  uninstall N
      Written by the program into backup archives only.

An install runs the file commands in line order, then copies the ordinary entries into
the game folder, saving every game file they replace in a backup archive beside the
package (NAME.backup); removing the package runs that archive and deletes it.

Games, slots and the base marker:
  game word   game                   package prefix   tab
  tiecd       TIE Fighter CD         tiecd-           1
  tie         TIE Fighter 95         tie-             2
  xvt         X-wing vs TIE Fighter  xvt-             3
  bop         Balance of Power       bop-             4
  xwa         X-wing Alliance        xwa-             5
A base package has no slot line and brings the entry RADuvev/back.ov; a ship patch with
a slot line can be installed only while that file is in the game folder. Slot numbers
are the game's craft slots; two installed packages of one game never share one.

)";

// What the engine refuses, and the messages an author meets, kept together.
constexpr std::string_view kScriptRefusals = R"(Refusals an author meets (nothing is changed; orva says which line, orva check and
orva pack say it before any player does):
  Can't find patch to open!           the package is no ZIP archive
  Can't read from patch!              no install.cfg; a script with neither a game nor
                                      a slot line, with more than one slot line, or
                                      with lines ended by CR alone
  Unknown game 'tei' in the script of <package>
                                      a game line whose word is no game word, or
                                      that names none
  an uninstall line in a package      only a backup archive may say uninstall; a
                                      package that does is refused
  Can't find back.ov!                 a slot line while the game's base package is
                                      not installed, or before the game line
  Slot N is already in use by patch P
                                      another installed package holds the slot
  Can't open patch ENTRY for reading! ENTRY is not in the package, is damaged, or its
                                      records reach past the end of the file
  Can't open file PATH for writing!   the game file of a patchfile or textfile line
                                      is missing or read-only
  Patch refers to a file outside the game folder: NAME
                                      a name with "..", a drive, a device name (con,
                                      nul...), or an ordinary entry whose name holds a
                                      blank, tab or apostrophe
  Can't find the game folder for this platform!
                                      the game's folder is not set
  The install of P failed and was undone; nothing was changed.
                                      a textfile range that the file or the entry
                                      does not hold, or a count below 1
What the removal does:
  deletefile at install saves the file whole into the backup archive, and the removal
  puts it back.
  Removing a base package first removes the game's other installed packages, newest
  first, after a question (orva: --with-dependants); then every backup archive and the
  slot file of the game go with it.

)";

// In the example, slot 12 is 1 or more, so the textfile line runs. craft.t95 and names.txt carry
// marks from the help's list, so they are kept out of the game folder and each is named by a line.
// names.txt needs at least two lines for the count of 2. The mkpatch call needs ships.lst and
// ships-new.lst to be the same length, since MakePatchData refuses differing sizes. The line
// starting with # is passed over as a remark without a finding.
constexpr std::string_view kScriptExample = R"(Example: a ship patch for X-wing Alliance in slot 12, made from a folder src:
  src/install.cfg          game xwa
                           slot 12
                           # the craft list gains the ship
                           patchfile craft.t95 ships.lst
                           textfile names.txt strings.txt 3 2
                           deletefile FlightModels/old_hunter.opt
  src/craft.t95            orva mkpatch ships.lst ships-new.lst src/craft.t95
  src/names.txt            the two new lines 3 and 4 of strings.txt
  src/FlightModels/hunter.opt, src/readme.txt, src/header.bmp
Then: orva pack src "Ship Patches/xwa-Hunter.ovx" && orva check xwa-Hunter.ovx
)";

}  // namespace

// Writes the three parts back to back. The first two end in a blank line, which separates them
// from the next. Each string_view is copied into a std::string because %s needs a NUL-terminated
// pointer, which string_view::data() does not promise in general. out is written to without any
// check of the result.
void ScriptHelp(FILE* out) {
    std::fprintf(out, "%s%s%s", std::string(kScriptHelp).c_str(), std::string(kScriptRefusals).c_str(),
                 std::string(kScriptExample).c_str());
}

}  // namespace cli
