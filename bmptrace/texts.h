#pragma once

#include <array>

// The texts of the bmptrace window.
namespace bmptrace::texts {

inline constexpr const char *applicationTitle = "bmptrace";
inline constexpr const char *windowTitle = "Bmp / G-Code Trazor 2D v1.3 by XJQ";
inline constexpr const char *banner = "Bmp / G-Code  Trazor 2D";
inline constexpr const char *listingCaption = "Optimalizált G-Code";
inline constexpr const char *diagonalCaption = "45 fokos mozgás";
inline constexpr const char *directionCaption = "Iránykövetés";
inline constexpr const char *working = "Dolgozom... várjon...";
inline constexpr const char *zMoveCount = "Z mozgások száma: ";
inline constexpr std::array<const char *, 9> usage = {
    "Vorlix Használata",
    "",
    "A program 256 színű Grayscale",
    "BMP filet olvas be",
    "amin csak fekete, fehér",
    "szín lehet !!!",
    "optimális marópályát keres",
    "",
    "Sok sikert hozzá...",
};

} // namespace bmptrace::texts
