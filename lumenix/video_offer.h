// The video page's availability rule, for the host: whether a size is
// offered at a colour count on a board with a monitor.
#ifndef LUMENIX_VIDEO_OFFER_H
#define LUMENIX_VIDEO_OFFER_H

#include <cstdint>

#include "config_api.h"

namespace lumenix {

// The first of the board's visuals with colours colours, or null.
const XQAVisual *firstVisual(const XQABoard &board, uint32_t colours);

// Whether the video page offers width x height at colours colours: the
// first visual of that count lists the size, and the mode computation
// accepts a timing of the monitor for it on the board with that visual
// (clock and total counted per pixel).
bool videoOffers(const ConfigApi &api, const XQABoard &board, const VDIFHeader *monitor,
                 uint32_t colours, uint16_t width, uint16_t height);

} // namespace lumenix

#endif
