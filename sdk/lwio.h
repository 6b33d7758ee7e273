/* Save and load states: the stream primitives a server uses to store its data in a scene.
   The encoding belongs to the host. Plain C. */
#ifndef HORIZEL_SDK_LWIO_H
#define HORIZEL_SDK_LWIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Four characters packed into 32 bits, first character in the most significant byte. */
#define LWID_(a, b, c, d) \
  ((((uint32_t)(a)) << 24) | (((uint32_t)(b)) << 16) | (((uint32_t)(c)) << 8) | ((uint32_t)(d)))

typedef struct st_LWBlockIdent {
  uint32_t id;       /* four-character ID (binary encoding) */
  const char *token; /* token name (text encoding) */
} LWBlockIdent;

#define LWIO_BINARY 0
#define LWIO_ASCII 1

typedef struct st_LWSaveState {
  int ioMode; /* LWIO_BINARY or LWIO_ASCII */
  void *priv; /* host's writer */
  void (*writeI1)(const struct st_LWSaveState *, const int8_t *values, int count);
  void (*writeI2)(const struct st_LWSaveState *, const int16_t *values, int count);
  void (*writeI4)(const struct st_LWSaveState *, const int32_t *values, int count);
  void (*writeU1)(const struct st_LWSaveState *, const uint8_t *values, int count);
  void (*writeU2)(const struct st_LWSaveState *, const uint16_t *values, int count);
  void (*writeU4)(const struct st_LWSaveState *, const uint32_t *values, int count);
  void (*writeFP)(const struct st_LWSaveState *, const float *values, int count);
  void (*writeStr)(const struct st_LWSaveState *, const char *text); /* NUL-terminated */
  /* Opens a block; `leaf` non-zero marks a block that holds no nested blocks. */
  void (*beginBlk)(const struct st_LWSaveState *, const LWBlockIdent *ident, int leaf);
  void (*endBlk)(const struct st_LWSaveState *); /* closes the innermost open block */
  int (*depth)(const struct st_LWSaveState *);   /* number of open blocks */
} LWSaveState;

/* Every read returns how many values it delivered; values not delivered are left untouched. */
typedef struct st_LWLoadState {
  int ioMode; /* LWIO_BINARY or LWIO_ASCII */
  void *priv; /* host's reader */
  int (*readI1)(const struct st_LWLoadState *, int8_t *values, int count);
  int (*readI2)(const struct st_LWLoadState *, int16_t *values, int count);
  int (*readI4)(const struct st_LWLoadState *, int32_t *values, int count);
  int (*readU1)(const struct st_LWLoadState *, uint8_t *values, int count);
  int (*readU2)(const struct st_LWLoadState *, uint16_t *values, int count);
  int (*readU4)(const struct st_LWLoadState *, uint32_t *values, int count);
  int (*readFP)(const struct st_LWLoadState *, float *values, int count);
  /* Reads text into `buffer` (at most `max` bytes with the NUL); returns its length, or
     -1 when no text could be read. */
  int (*readStr)(const struct st_LWLoadState *, char *buffer, int max);
  /* Enters the next block at the current level whose ID is in `list` (ended by an entry
     with id 0), skipping unlisted blocks before it. Returns the ID found, or 0 at the end
     of the enclosing block. */
  uint32_t (*findBlk)(const struct st_LWLoadState *, const LWBlockIdent *list);
  /* Leaves the block entered by the last successful findBlk, skipping what is left of it.
     After an unsuccessful findBlk it changes nothing. */
  void (*endBlk)(const struct st_LWLoadState *);
  int (*depth)(const struct st_LWLoadState *); /* number of entered blocks */
} LWLoadState;

#ifdef __cplusplus
}
#endif

#endif
