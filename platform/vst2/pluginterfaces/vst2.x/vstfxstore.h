// Our own declaration of the VST2 bank record that JUCE's VST3 wrapper reads and
// writes when it is built to replace a VST2 plug-in of the same code. Only the
// layout matters: seven big-endian 32-bit header fields, 128 reserved bytes,
// then either programs or an opaque chunk (its size, then its bytes). The
// wrapper writes the first 160 bytes of the record and the chunk after them.
//
// JUCE includes this file inside its own namespace, so it must stay plain C++
// with no includes of its own.

#pragma once

struct fxProgram
{
    int chunkMagic;  // 'CcnK'
    int byteSize;    // size of the record after this field
    int fxMagic;     // 'FxCk' (parameters) or 'FPCh' (opaque chunk)
    int version;
    int fxID;        // the plug-in's unique ID
    int fxVersion;   // the plug-in's version code
    int numParams;
    char prgName[28];

    union
    {
        float params[1];

        struct
        {
            int size;
            char chunk[1];
        } data;
    } content;
};

struct fxBank
{
    int chunkMagic;  // 'CcnK'
    int byteSize;    // size of the record after this field
    int fxMagic;     // 'FxBk' (programs) or 'FBCh' (opaque chunk)
    int version;
    int fxID;        // the plug-in's unique ID
    int fxVersion;   // the plug-in's version code
    int numPrograms;
    char future[128];

    union
    {
        fxProgram programs[1];

        struct
        {
            int size;
            char chunk[1];
        } data;
    } content;
};

static_assert (sizeof (int) == 4, "the bank record's fields are 32-bit");
