/* The committed blocks, linked in byte for byte. Each starts on a 16-byte boundary. */
        .section .rodata
#define BLOCK(name, file)            \
        .global name##_bytes;        \
        .balign 16;                  \
name##_bytes:                        \
        .incbin file;                \
name##_end:                          \
        .global name##_size;         \
        .balign 8;                   \
name##_size:                         \
        .quad name##_end - name##_bytes

        BLOCK(LogoBlock, "LogoBlock.bin")
        BLOCK(FontBlock, "FontBlock.bin")
        BLOCK(MaskBlock, "MaskBlock.bin")
        BLOCK(WaveBlock, "WaveBlock.bin")
        BLOCK(TextureBlock, "TextureBlock.bin")
        BLOCK(ModuleSongBlock, "ModuleSongBlock.bin")
        BLOCK(ModuleSampleBlock, "ModuleSampleBlock.bin")
        BLOCK(ScrollText, "ScrollText.bin")

        .section .note.GNU-stack,"",@progbits
