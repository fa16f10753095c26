/* The VDIF image: the in-memory form of every monitor description, laid out
 * exactly as a binary VDIF file (little-endian on disk, no pointers). */
#ifndef LUMENIX_CONFIG_VDIF_H
#define LUMENIX_CONFIG_VDIF_H

#include <stdint.h>

#include "../host/export.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    VDIF_TAG_LIMITS = 1,
    VDIF_TAG_TIMING = 2,
    VDIF_TAG_GAMMA = 3
};

typedef struct VDIFHeader {
    uint8_t vdifId[4];          /* "VDIF" in a binary file, zero when converted */
    uint32_t fileLength;
    uint32_t checksum;          /* sum of bytes 12 .. fileLength - 1 */
    uint16_t vdifVersion;
    uint16_t vdifRevision;
    uint16_t date[3];
    uint16_t dateManufactured[3];
    uint32_t fileRevision;      /* string offsets, from offsetStringTable */
    uint32_t manufacturer;
    uint32_t modelNumber;
    uint32_t minVdifIndex;
    uint32_t version;
    uint32_t serialNumber;
    uint8_t monitorType;        /* 0 monochrome, 1 colour */
    uint8_t crtSize;
    uint8_t borderRed;
    uint8_t borderGreen;
    uint8_t borderBlue;
    uint8_t reserved1[3];
    uint32_t redPhosphorDecay;
    uint32_t greenPhosphorDecay;
    uint32_t bluePhosphorDecay;
    uint16_t whitePointX;
    uint16_t whitePointY;
    uint16_t whitePointCapY;
    uint16_t redChromaticityX;
    uint16_t redChromaticityY;
    uint16_t greenChromaticityX;
    uint16_t greenChromaticityY;
    uint16_t blueChromaticityX;
    uint16_t blueChromaticityY;
    uint16_t redGamma;
    uint16_t greenGamma;
    uint16_t blueGamma;
    uint32_t numberOperationalLimits;
    uint32_t offsetOperationalLimits;
    uint32_t numberOptions;
    uint32_t offsetOptions;
    uint32_t offsetStringTable;
} VDIFHeader;

typedef struct VDIFLimits {
    uint32_t sectionLength;     /* 64 */
    uint32_t sectionTag;        /* 1 */
    uint16_t maxHorPixel;
    uint16_t maxVerPixel;
    uint16_t maxHorAddrLength;
    uint16_t maxVerAddrHeight;
    uint8_t videoType;          /* TTL 0 ANALOG 1 ECL 2 DECL 3 OTHER 4 */
    uint8_t syncType;
    uint8_t syncConfiguration;  /* SEPARATE 0 C 1 CP 2 G 3 GP 4 OTHER 5 */
    uint8_t reserved1;
    uint16_t reserved2;
    uint16_t terminationResistance;
    uint16_t whiteLevel;
    uint16_t blackLevel;
    uint16_t blankLevel;
    uint16_t syncLevel;
    uint32_t maxPixelClock;
    uint32_t minHorFrequency;
    uint32_t maxHorFrequency;
    uint32_t minVerFrequency;
    uint32_t maxVerFrequency;
    uint16_t minHorRetrace;
    uint16_t minVerRetrace;
    uint32_t numberPreadjustedTimings;
    uint32_t offsetNextLimits;  /* from this block to the next limits block */
} VDIFLimits;

typedef struct VDIFTiming {
    uint32_t sectionLength;     /* 68 */
    uint32_t sectionTag;        /* 2 */
    uint32_t preadjustedTimingName; /* string offset */
    uint16_t horPixel;
    uint16_t verPixel;
    uint16_t horAddrLength;
    uint16_t verAddrHeight;
    uint8_t pixelWidthRatio;
    uint8_t pixelHeightRatio;
    uint8_t reserved1;
    uint8_t scanType;           /* 0 non-interlaced, 1 interlaced, 2 other */
    uint8_t horSyncPolarity;    /* 0 negative, 1 positive */
    uint8_t verSyncPolarity;
    uint16_t characterWidth;
    uint32_t pixelClock;        /* kHz */
    uint32_t horFrequency;
    uint32_t verFrequency;
    uint32_t horTotalTime;      /* ns */
    uint32_t verTotalTime;      /* microseconds */
    uint16_t horAddrTime;       /* ns */
    uint16_t horBlankStart;
    uint16_t horBlankTime;
    uint16_t horSyncStart;
    uint16_t horSyncTime;
    uint16_t verAddrTime;       /* microseconds */
    uint16_t verBlankStart;
    uint16_t verBlankTime;
    uint16_t verSyncStart;
    uint16_t verSyncTime;
} VDIFTiming;

typedef struct VDIFGamma {
    uint32_t sectionLength;     /* 12 + 2 x n */
    uint32_t sectionTag;        /* 3 */
    uint16_t gammaTableEntries; /* per colour */
    uint16_t reserved;
    uint16_t gammaTable[];      /* n or 3 x n entries */
} VDIFGamma;

#ifdef __cplusplus
}

static_assert(sizeof(VDIFHeader) == 116, "VDIF header is 116 bytes");
static_assert(sizeof(VDIFLimits) == 64, "VDIF limits block is 64 bytes");
static_assert(sizeof(VDIFTiming) == 68, "VDIF timing block is 68 bytes");
static_assert(sizeof(VDIFGamma) == 12, "VDIF gamma block head is 12 bytes");
static_assert(__builtin_offsetof(VDIFHeader, manufacturer) == 32);
static_assert(__builtin_offsetof(VDIFHeader, monitorType) == 52);
static_assert(__builtin_offsetof(VDIFHeader, redPhosphorDecay) == 60);
static_assert(__builtin_offsetof(VDIFHeader, whitePointX) == 72);
static_assert(__builtin_offsetof(VDIFHeader, blueGamma) == 94);
static_assert(__builtin_offsetof(VDIFHeader, numberOperationalLimits) == 96);
static_assert(__builtin_offsetof(VDIFHeader, offsetStringTable) == 112);
static_assert(__builtin_offsetof(VDIFLimits, videoType) == 16);
static_assert(__builtin_offsetof(VDIFLimits, terminationResistance) == 22);
static_assert(__builtin_offsetof(VDIFLimits, maxPixelClock) == 32);
static_assert(__builtin_offsetof(VDIFLimits, minHorRetrace) == 52);
static_assert(__builtin_offsetof(VDIFLimits, numberPreadjustedTimings) == 56);
static_assert(__builtin_offsetof(VDIFLimits, offsetNextLimits) == 60);
static_assert(__builtin_offsetof(VDIFTiming, horPixel) == 12);
static_assert(__builtin_offsetof(VDIFTiming, pixelWidthRatio) == 20);
static_assert(__builtin_offsetof(VDIFTiming, scanType) == 23);
static_assert(__builtin_offsetof(VDIFTiming, characterWidth) == 26);
static_assert(__builtin_offsetof(VDIFTiming, pixelClock) == 28);
static_assert(__builtin_offsetof(VDIFTiming, verTotalTime) == 44);
static_assert(__builtin_offsetof(VDIFTiming, horAddrTime) == 48);
static_assert(__builtin_offsetof(VDIFTiming, verAddrTime) == 58);
static_assert(__builtin_offsetof(VDIFTiming, verSyncTime) == 66);
static_assert(__builtin_offsetof(VDIFGamma, gammaTable) == 12);
#endif

/* Loads the monitor description at path, binary or text, as one image
 * block for the caller (Xfree). Null when the file cannot be opened, a
 * binary one is refused (checksum or layout, quietly: lumenix vdif dump
 * tells why), a text one has no [MONITOR_DESCRIPTION], or memory runs out;
 * and when converting a text one made any report (VESAErrors is set to 0
 * first and counts them). */
LX_EXPORT VDIFHeader *VDIFQuery(const char *path) LX_NOEXCEPT;

#endif
