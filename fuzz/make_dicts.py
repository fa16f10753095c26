#!/usr/bin/env python3
"""Writes the libFuzzer dictionaries fuzz/dict/<harness>.dict: the section
names, keys and value words of each file kind, and the numbers that matter in
binary monitor images and clock measurements. Run it after a word is added."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

SYNTAX = ['=', ';', '"', '//', '\n', '\r\n', '[', ']', '\\"', ' = ', '-1', '0x', '0X1F', '010',
          '1.5', '25.175', '1000.0000', '1.23456789012', '640x480', '1024X768', '\x00', '\t',
          '{', '}', ',', '(', ')', '!', '\xff']
CONFIG_SECTIONS = ['[FONTPATH]', '[RGBPATH]', '[CONNECTION]', '[SETTINGS]', '[XQUEUE]',
                   '[KEYBOARD]', '[MOUSE]', '[TABLET]', '[TOUCHSCREEN]', '[SCREEN]',
                   '[RESOLUTIONS]', '[SITE_INFO]']
CONFIG_KEYS = ['CONNBUFSIZE', 'CONNBUFWATERMARK', 'SNFFORMAT', 'FILELIMIT', 'STACKLIMIT',
               'DATALIMIT', 'SHAREDMEMORY', 'TESTEXTENSIONS', 'TERMINATEATRESET', 'BACKINGSTORE',
               'SAVEUNDERS', 'NOBANNER', 'SCREENGRID', 'SCREENWRAP', 'LAYOUT', 'HOTKEYEXIT',
               'HOTKEYVT', 'HOTKEYZOOM', 'SERVERNUMLOCK', 'DEVICE', 'PROTOCOL', 'BAUDRATE',
               'EMULATE3BUTTONS', 'EMULATETIMEOUT', 'CHORDMIDDLE', 'PARITY', 'STOPBITS',
               'LINESPERINCH', 'SCALEX', 'SCALEY', 'TRANSDUCER', 'SIZE', 'ORIGINX', 'ORIGINY',
               'DEPTH', 'VISUAL', 'DESKTOP', 'SCREENSIZE', 'ENERGYSTAR', 'SOFTWARECURSOR',
               'FONTCACHE', 'STIPPLECACHE', 'TILECACHE', 'PATTERNCACHE', 'PIXMAPCACHE', 'FBONLY',
               'GRAYVISONLY', 'SUSPENDTIME', 'OFFTIME', 'PHYSBASE', 'MONITOR', 'BOARD',
               'SUPPORTPHONE', 'SUPPORTFAX', 'SUPPORTEMAIL', 'SUPPORTFTP', 'SUPPORTWEB',
               'BUGREPORTEMAIL']
CONFIG_WORDS = ['YES', 'NO', 'TRUE', 'FALSE', 'ISC', 'SCO', 'SUN', 'HP', 'UNRESTRICTED',
                'HORIZONTAL', 'VERTICAL', 'NONE', 'MICROSOFT', 'MOUSEMAN', 'MOUSESYSTEMS',
                'LOGITECH', 'BUSMOUSE', 'PS/2', 'MMSERIES', 'BITPADONE', 'DEFAULT', 'EVEN', 'ODD',
                'STYLUS', 'CURSOR', 'DURATOUCH280', 'DURATOUCH140', 'DURATOUCH4000', 'STATICGRAY',
                'GRAYSCALE', 'STATICCOLOR', 'PSEUDOCOLOR', 'TRUECOLOR', 'DIRECTCOLOR',
                '32767X32767', '2x1', '0X0', '256X256', '31', '32', '16', '24']
CONFIG_QUOTED = ['ibm/vga.vda', 'ibm/vga.xqa', 'test/prog.xqa', 'test/multi.vda', '/', '$HOME/',
                 'tcp/host:7100', 'fonts/misc', 'fonts/misc/', 'etc/Xrgb', '/dev/tty00',
                 'en_US.xkm', 'input.vda', 'input.xqa', 'test/multi.vdb', '../', 'monitors/ibm/vga.vda']
BOARD_SECTIONS = ['[ADAPTER_INFO]', '[PCLK_TABLE]', '[VISUAL]', '[RESOLUTIONS]', '[DESKTOPS]']
BOARD_KEYS = ['MODULE', 'VENDOR', 'BOARD', 'GRAPHICSCHIP', 'RAMDAC', 'CLOCK', 'VIDEOMEMORY',
              'WINAATTRIBUTES', 'WINBATTRIBUTES', 'WINGRANULARITY', 'WINSIZE', 'WINABASE',
              'WINBBASE', 'PHYSBASE', 'MEMORYCLOCK', 'MINPCLK', 'MAXPCLK', 'MAXHORTOTAL',
              'MAXVERTOTAL', 'INTERLACED', 'SYNCONGREEN', 'COMPOSITESYNC', 'BITSPERPIXEL',
              'MEMORYMODEL', 'COLORMODEL', 'BITSRGB', 'REDSIZE', 'REDPOSITION', 'GREENSIZE',
              'GREENPOSITION', 'BLUESIZE', 'BLUEPOSITION', 'BLACKPIXEL', 'WHITEPIXEL',
              'NUMBEROFCOLORS', 'MAXPIXELCLOCK']
BOARD_WORDS = ['READWRITE', 'READONLY', 'WRITEONLY', 'UNUSED', 'SUPPORTED', 'UNSUPPORTED', 'TEXT',
               'CGA', 'HGC', 'PLANAR', 'PACKED', 'RIX', 'DIRECTCOLOR', 'YUV', 'GRAY', 'INDEXED',
               'DIRECT', '256', '65536', '16777216', '32768', '135.0', '0xA0000', '32767x32767',
               '-32768x0']
MONITOR_SECTIONS = ['[MONITOR_DESCRIPTION]', '[VERSION]', '[GAMMA_TABLE_ENTRIES]', '[GAMMA_TABLE]',
                    '[OPERATIONAL_LIMITS]', '[ESTABLISHED_TIMINGS]', '[PREADJUSTED_TIMING]',
                    '[COMMENT]']
MONITOR_KEYS = [
    'DATE', 'DATEMANUCATURED', 'FILEREVISION', 'MANUFACTURER', 'MODELNUMBER', 'MINVDIFINDEX',
    'VERSION', 'SERIALNUMBER', 'MONITORTYPE', 'CRTSIZE', 'BORDERRED', 'BORDERGREEN',
    'BORDERBLUE', 'BORDER', 'REDPHOSPHORDECAY', 'GREENPHOSPHORDECAY', 'BLUEPHOSPHORDECAY',
    'PHOSPHOR1DECAY', 'PHOSPHOR2DECAY', 'PHOSPHOR3DECAY', 'WHITEPOINTX', 'WHITEPOINTY',
    'WHITEPOINTCAPY', 'REDCHROMATICITYX', 'REDCHROMATICITYY', 'GREENCHROMATICITYX',
    'GREENCHROMATICITYY', 'BLUECHROMATICITYX', 'BLUECHROMATICITYY', 'PHOSP1CHROMATICITYX',
    'PHOSP1CHROMATICITYY', 'PHOSP2CHROMATICITYX', 'PHOSP2CHROMATICITYY', 'PHOSP3CHROMATICITYX',
    'PHOSP3CHROMATICITYY', 'REDGAMMA', 'GREENGAMMA', 'BLUEGAMMA', 'GAMMA', 'MAXHORPIXEL',
    'MAXVERPIXEL', 'MAXHORADDRLENGTH', 'MAXVERADDRHEIGHT', 'VIDEOTYPE', 'SYNCTYPE',
    'SYNCCONFIGURATION', 'TERMINATIONRESISTANCE', 'WHITELEVEL', 'BLACKLEVEL', 'BLANKLEVEL',
    'SYNCLEVEL', 'MAXPIXELCLOCK', 'MINHORFREQUENCY', 'MAXHORFREQUENCY', 'MINVERFREQUENCY',
    'MAXVERFREQUENCY', 'MINHORRETRACE', 'MINVERRETRACE', 'PREADJUSTEDTIMINGNAME', 'HORPIXEL',
    'VERPIXEL', 'HORADDRLENGTH', 'VERADDRHEIGHT', 'PIXELWIDTHRATIO', 'PIXELHEIGHTRATIO',
    'SCANTYPE', 'HORSYNCPOLARITY', 'VERSYNCPOLARITY', 'CHARACTERWIDTH', 'PIXELCLOCK',
    'HORFREQUENCY', 'VERFREQUENCY', 'HORTOTALTIME', 'VERTOTALTIME', 'HORADDRTIME',
    'HORBLANKSTART', 'HORBLANKTIME', 'HORSYNCSTART', 'HORSYNCTIME', 'VERADDRTIME',
    'VERBLANKSTART', 'VERBLANKTIME', 'VERSYNCSTART', 'VERSYNCTIME']
MONITOR_WORDS = ['MONOCHROME', 'COLOR', 'COLOUR', 'TTL', 'ANALOG', 'ECL', 'DECL', 'OTHER',
                 'SEPARATE', 'C', 'CP', 'G', 'GP', 'NONINTERLACED', 'INTERLACED', 'NEGATIVE',
                 'POSITIVE', '1/2/1995', '0/0/0', '5460', '65535']
MONITOR_QUOTED = ['640x480@60', '800x600@60', '1024x768@87i', 'unknown']
MONITOR_MARKERS = ['//XTIMINGS\n']
# EDIDs: the header, display descriptor tags (name, range limits, standard
# timings, established timings III), extension tags (CTA-861, DisplayID)
# and DisplayID's detailed timing blocks (types I and VII, 20 bytes each).
EDID = [b'\x00\xff\xff\xff\xff\xff\xff\x00', b'\x00\x00\x00\xfc\x00', b'\x00\x00\x00\xfd\x00',
        b'\x00\x00\x00\xfa\x00', b'\x00\x00\x00\xf7\x00', b'\x01\x01', b'\x02\x03', b'\x70\x12',
        b'\x70\x20', b'\x03\x00\x14', b'\x22\x00\x14', b'\x0a\x20\x20', '00 ff ff ff ff ff ff 00',
        '00ffffffffffff00', 'EDID:', '\t\t']
REFERENCE_CLOCKS = [25175, 28322, 31500, 32000, 32500, 36000, 40000, 44900, 50000, 56640, 57270,
                    63000, 63960, 65000, 72000, 75000, 77000, 77250, 77500, 80000, 88000, 90000,
                    92400, 95000, 98000, 99000, 100000, 102000, 108000, 110000, 118800, 120000,
                    126000, 130000, 135000]


def le32(v):
    return struct.pack('<I', v)


BINARY = [b'VDIF'] + [le32(v) for v in (116, 64, 68, 1, 2, 3, 12, 0, 0xffffffff, 0x80000000,
                                       0x7fffffff, 25175, 31778, 16683)] + \
         [struct.pack('<H', v) for v in (0xffff, 640, 480, 1024, 768)] + [b'\x00']


def entry(value):
    data = value.encode('latin-1') if isinstance(value, str) else value
    out = ''.join(chr(c) if 0x20 <= c < 0x7f and chr(c) not in '"\\' else '\\x%02x' % c
                  for c in data)
    return '"' + out + '"'


def write(name, values, quoted=()):
    entries = []
    for v in list(values) + ['"%s"' % q for q in quoted] + list(quoted):
        e = entry(v)
        if e not in entries:
            entries.append(e)
    with open(os.path.join(HERE, 'dict', name + '.dict'), 'w') as f:
        f.write('# libFuzzer dictionary of the %s harness (written by make_dicts.py)\n'
                % name.replace('_', ' '))
        f.write(''.join(e + '\n' for e in entries))


os.makedirs(os.path.join(HERE, 'dict'), exist_ok=True)
write('reader', SYNTAX + CONFIG_SECTIONS + BOARD_SECTIONS + MONITOR_SECTIONS + CONFIG_KEYS[:20]
      + BOARD_KEYS[:12] + MONITOR_KEYS[:20] + ['YES', 'NO', 'TRUE', 'FALSE', '1.0', '1.010',
                                              '0x10.0X8', 'A', 'B', '[A]', '[B]', '[C]'])
write('config', SYNTAX + CONFIG_SECTIONS + CONFIG_KEYS + CONFIG_WORDS, CONFIG_QUOTED)
# The writer's harness reads configuration files too.
write('ssave', SYNTAX + CONFIG_SECTIONS + CONFIG_KEYS + CONFIG_WORDS, CONFIG_QUOTED)
write('xqa', SYNTAX + BOARD_SECTIONS + BOARD_KEYS + BOARD_WORDS)
write('vdif_text', SYNTAX + MONITOR_SECTIONS + MONITOR_KEYS + MONITOR_WORDS + MONITOR_MARKERS,
      MONITOR_QUOTED)
write('vdif_binary', BINARY)
write('timing', SYNTAX + BOARD_SECTIONS + BOARD_KEYS + BOARD_WORDS + BINARY)
write('clocks', [le32(v) for v in REFERENCE_CLOCKS + [0, 1, 0xffffffff, 14000, 14001, 1000, 889]])
write('edid', EDID)
