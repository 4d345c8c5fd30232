/*
 * Maps a Win32-style font request onto fontconfig. The weight, slant and family, or a generic
 * family picked from pitchAndFamily, become a pattern. The pattern is substituted and matched,
 * retried with sans-serif if the first match fails, and only a scalable result is accepted.
 * Synthetic bold and italic are requested when the matched face is lighter or more upright than
 * asked, or, in forced synthesis, purely from the request.
 */
#include "platform/win32/FontMatcher.h"

#include <fontconfig/fontconfig.h>

#include "platform/win32/Fonts.h"

namespace {

const char* generic_family(unsigned pitchAndFamily)
{
    // The low two bits carry the pitch and the high four the family. Fixed pitch or FF_MODERN
    // gives monospace, FF_ROMAN gives serif, and anything else gives sans-serif.
    if ((pitchAndFamily & 0x03u) == FIXED_PITCH || (pitchAndFamily & 0xF0u) == FF_MODERN)
        return "monospace";
    if ((pitchAndFamily & 0xF0u) == FF_ROMAN)
        return "serif";
    return "sans-serif";
}

// An empty string when the pattern lacks the object.
std::string pattern_string(FcPattern* p, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, 0, &value) == FcResultMatch && value)
        return reinterpret_cast<const char*>(value);
    return {};
}

// One match; false when fontconfig has no scalable face at all.
bool match_family(FcConfig* config, const char* family, int fcWeight, int fcSlant, FontMatch& out)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight);
    FcPatternAddInteger(pattern, FC_SLANT, fcSlant);
    // Scalability is only requested here; the result is checked again below, because fontconfig
    // returns its best match even when that match is not scalable.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Configuration substitution has to run before the default substitution, and both before
    // FcFontMatch.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    // The request pattern is no longer needed; the match is destroyed separately at the end.
    FcPatternDestroy(pattern);
    if (!match)
        return false;

    bool ok = false;
    FcBool scalable = FcFalse;
    if (FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable) {
        out.file = pattern_string(match, FC_FILE);
        out.index = 0;
        // The index stays 0 when the match has none.
        FcPatternGetInteger(match, FC_INDEX, 0, &out.index);
        out.family = pattern_string(match, FC_FAMILY);
        out.style = pattern_string(match, FC_STYLE);
        // Defaults for a match that lacks the weight or slant; they count as regular and upright
        // in the tests below.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // Asking for demibold or heavier and getting a lighter face, for example Regular, turns on
        // synthetic bold.
        out.embolden = fcWeight >= FC_WEIGHT_DEMIBOLD && weight < FC_WEIGHT_DEMIBOLD;
        out.oblique = fcSlant != FC_SLANT_ROMAN && slant == FC_SLANT_ROMAN;
        // A match without a file name counts as no match.
        ok = !out.file.empty();
    }
    FcPatternDestroy(match);
    return ok;
}

} // namespace

CFontMatcher::CFontMatcher()
{
    m_config = FcInitLoadConfigAndFonts();
}

CFontMatcher::~CFontMatcher()
{
    if (m_config)
        FcConfigDestroy(m_config);
}

bool CFontMatcher::Match(const std::string& family, int weight, bool italic, unsigned pitchAndFamily,
                         bool forceSynthesis, FontMatch& out)
{
    if (!m_config)
        return false;
    // A weight of 0 or less means the normal weight, 400.
    if (weight <= 0)
        weight = FW_NORMAL;
    // wantBold is taken from the Win32 weight before any forcing, so forced synthesis can still
    // embolden.
    bool wantBold = weight >= FW_SEMIBOLD;
    // Weights above 1000 are capped before conversion to the fontconfig scale.
    int fcWeight = FcWeightFromOpenType(weight > 1000 ? 1000 : weight);
    int fcSlant = italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
    // Matches the regular upright face; the flags are then set from the request alone, after the
    // match.
    if (forceSynthesis) {
        fcWeight = FC_WEIGHT_REGULAR;
        fcSlant = FC_SLANT_ROMAN;
    }

    const char* name = family.empty() ? generic_family(pitchAndFamily) : family.c_str();
    // The named or generic family first, then sans-serif; false only when both fail.
    if (!match_family(m_config, name, fcWeight, fcSlant, out) &&
        !match_family(m_config, "sans-serif", fcWeight, fcSlant, out))
        return false;
    if (forceSynthesis) {
        out.embolden = wantBold;
        out.oblique = italic;
    }
    return true;
}
