/* The release of the configuration layer, as its programs name it: the
 * setup tool's title shows the release, and the configuration files it
 * writes carry the file release and build in their header. */
#ifndef LUMENIX_HOST_RELEASE_H
#define LUMENIX_HOST_RELEASE_H

#define LX_RELEASE "1.3"
#define LX_FILE_RELEASE "1.2"
#define LX_FILE_BUILD 1302

#endif
