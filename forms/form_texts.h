#pragma once

// The captions and initial texts that both main windows show alike, exactly as their users
// know them.
namespace forms::texts {

inline constexpr const char *widthCaption = "Szélesség";
inline constexpr const char *heightCaption = "Magasság";
inline constexpr const char *cutDepthCaption = "Marásmélység";
inline constexpr const char *travelHeightCaption = "Mozgatásmagasság";
inline constexpr const char *feedRateCaption = "Marás sebesség";
inline constexpr const char *cutterDiameterCaption = "Marófej átmérő";
inline constexpr const char *millimetres = "mm";
inline constexpr const char *millimetresPerMinute = "mm / perc";
inline constexpr const char *openButton = "Bmp Megnyitás";
inline constexpr const char *generateButton = "G-Code Generálás";
inline constexpr const char *saveButton = "Elmentés";

inline constexpr const char *initialWidth = "100";
inline constexpr const char *initialHeight = "100";
inline constexpr const char *initialCutDepth = "0.3";
inline constexpr const char *initialTravelHeight = "2";
inline constexpr const char *initialFeedRate = "120";
inline constexpr const char *initialCutterDiameter = "1";

} // namespace forms::texts
