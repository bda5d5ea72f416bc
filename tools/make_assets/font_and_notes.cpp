// The label font of the game and the pack's own notes and licences.

#include <fstream>
#include <iterator>
#include <sstream>

#include "pack.h"

namespace assets {
namespace {

// DejaVu Sans Bold: free to ship (Bitstream Vera licence), and it has every glyph the labels
// need, digits, letters and the "∞" of unlimited hints included.
constexpr const char* kFontSource = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// These texts come from the installed font packages on the build machine. makeFont treats each one
// as required, so a missing package stops the build of the pack.
constexpr const char* kFontLicence = "/usr/share/doc/fonts-dejavu-core/copyright";
constexpr const char* kEmojiLicence = "/usr/share/doc/fonts-noto-color-emoji/copyright";
constexpr const char* kComicLicence = "/usr/share/doc/fonts-comic-neue/copyright";
constexpr const char* kNotoLicence = "/usr/share/doc/fonts-noto-core/copyright";

// Replaces the contents of out. An empty file counts as a failure, just like one that cannot be
// opened; in the latter case out keeps its old contents.
bool readFile(const char* path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

// The licence file names quoted in this text must match the target names in makeFont; renaming one
// there means changing it here as well.
constexpr const char* kReadme =
    "Velmora asset pack\n"
    "==================\n"
    "\n"
    "Every picture, sound and particle description in this folder was made by the program\n"
    "make-assets of the Velmora sources, from a fixed seed: running it again gives the same pack.\n"
    "manifest.txt lists every file; .complete marks a pack that was written to the end.\n"
    "\n"
    "What is in it\n"
    "- Level pictures (<theme>Velmora_LEVEL_BG_<n>.webp) with their ten object pictures\n"
    "  (<theme>Velmora_LEVEL_BG_<n>_OBJECTS_<k>.webp); the objects are placed by the game's\n"
    "  layout table, and the pictures are drawn around those same places.\n"
    "- Screen pictures (.webp): buttons, panels, titles, backgrounds.\n"
    "- Sounds: effects synthesised by make-assets; praise voices spoken by eSpeak NG;\n"
    "  encoded with LAME (MP3) or written as PCM WAV.\n"
    "- Particle descriptions (.plist) with their textures (.png).\n"
    "- Marker Felt.ttf: this is DejaVu Sans Bold under the file name the game asks for; it is not\n"
    "  the Marker Felt typeface. Its licence is in \"Marker Felt LICENSE.txt\".\n"
    "\n"
    "Third-party material drawn into the pictures\n"
    "- Object and clutter pictures use the Noto Color Emoji font (SIL Open Font License 1.1),\n"
    "  see LICENSE-NotoColorEmoji.txt.\n"
    "- Texts are set in Comic Neue (SIL Open Font License 1.1, LICENSE-ComicNeue.txt) and, for\n"
    "  other scripts, in Noto Sans, Noto Naskh Arabic and Noto Sans CJK (SIL Open Font License "
    "1.1,\n"
    "  LICENSE-Noto.txt).\n"
    "Fonts used only to draw pictures are not shipped; the OFL allows such use without conditions "
    "on\n"
    "the pictures.\n";

}  // namespace

// Writes the font, then the licence texts, then the readme, and stops at the first failure with a
// message naming the file. An empty string means all of them were written. Nothing already written
// is taken back here.
std::string makeFont(Pack& pack) {
    std::vector<unsigned char> bytes;
    if (!readFile(kFontSource, bytes))
        return std::string("missing font ") + kFontSource + " (fonts-dejavu-core)";
    if (!pack.write("Marker Felt.ttf", bytes)) return "could not write Marker Felt.ttf";
    // Pairs each source path with its name in the pack. Three of the four belong to fonts that are
    // only drawn into pictures, so their texts go in without a font file beside them.
    const struct {
        const char* from;
        const char* to;
    } licences[] = {{kFontLicence, "Marker Felt LICENSE.txt"},
                    {kEmojiLicence, "LICENSE-NotoColorEmoji.txt"},
                    {kComicLicence, "LICENSE-ComicNeue.txt"},
                    {kNotoLicence, "LICENSE-Noto.txt"}};
    for (const auto& l : licences) {
        // bytes is reused from the font onwards; readFile assigns rather than appends, so nothing
        // of a longer earlier file is left over.
        if (!readFile(l.from, bytes)) return std::string("missing licence text ") + l.from;
        if (!pack.write(l.to, bytes)) return std::string("could not write ") + l.to;
    }
    // The view ends at the text's terminating null, so that null is not part of what is handed to
    // the pack.
    if (!pack.write("README.txt", std::string_view(kReadme))) return "could not write README.txt";
    return {};
}

}  // namespace assets
