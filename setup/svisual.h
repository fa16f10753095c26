// The visual class of the first screen: which classes the current visual's
// colour model allows, and the lists the visual page offers.
#ifndef LUMENIX_SETUP_SVISUAL_H
#define LUMENIX_SETUP_SVISUAL_H

#include <stdint.h>

#include "config/xqa.h"

// Entry i stands for visual class i - 1 (Default is -1, leaving the choice
// to the driver).
inline constexpr const char *visuals_index[] = {"Default",     "StaticGray", "GrayScale",
                                                "StaticColor", "PseudoColor", "TrueColor",
                                                "DirectColor"};
inline constexpr const char *visuals_gray[] = {"Default", "StaticGray", "GrayScale"};
inline constexpr const char *visuals_sgray[] = {"Default", "StaticGray"};
inline constexpr const char *visuals_direct[] = {"Default", "TrueColor", "DirectColor"};
inline constexpr const char *visuals_sdirect[] = {"Default", "TrueColor"};

enum { VISUAL_DEFAULT = -1, VISUAL_LAST = 5 };

// One list of the visual page: its words, the class each entry stands for,
// and where the list box is drawn.
struct VisualList {
    const char *const *words;
    const int *classes;
    int count;
    int column, row, width, height;
};

namespace svisual_detail {
inline constexpr int kIndexClasses[] = {-1, 0, 1, 2, 3, 4, 5};
inline constexpr int kGrayClasses[] = {-1, 0, 1};
inline constexpr int kDirectClasses[] = {-1, 4, 5};
} // namespace svisual_detail

// Colour model gray, direct (programmable colour hardware or fixed), indexed.
inline constexpr VisualList visual_gray = {visuals_gray, svisual_detail::kGrayClasses, 3, 19, 12, 16, 5};
inline constexpr VisualList visual_sgray = {visuals_sgray, svisual_detail::kGrayClasses, 2, 19, 13, 16, 4};
inline constexpr VisualList visual_index = {visuals_index, svisual_detail::kIndexClasses, 7, 19, 8, 16, 9};
inline constexpr VisualList visual_direct = {visuals_direct, svisual_detail::kDirectClasses, 3, 19, 12, 16, 5};
inline constexpr VisualList visual_sdirect = {visuals_sdirect, svisual_detail::kDirectClasses, 2, 19, 13, 16, 4};

// The list for a visual, given whether the colour hardware is programmable
// (the first screen's bitsRgb is non-zero); null without a visual or for a
// colour model that has none.
const VisualList *svisuallist(const XQAVisual *visual, bool programmable);

// The class the first screen may keep under cvisual: -1 without a visual,
// one of its list's classes for gray and direct visuals, any class 0 to 5
// otherwise.
int svisualallowed(const XQAVisual *visual, bool programmable, int visualClass);

// Validates the first screen's visual class against cvisual and sets
// main-menu value 5 to its word.
void squeryvisual();

// The visual page: the list of cvisual's colour model over the main menu;
// Enter sets the first screen's class. The class is validated afterwards
// (squeryvisual) either way.
void sselectvisual();

#endif
