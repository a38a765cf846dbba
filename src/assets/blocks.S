/* The committed blocks, linked in byte for byte. Each starts on a 16-byte boundary. */
        .section .rodata
        .balign 16
#define BLOCK(name)                 \
        .global name##_bytes;        \
        .balign 16;                  \
name##_bytes:                        \
        .incbin #name ".bin";        \
name##_end:                          \
        .global name##_size;         \
        .balign 8;                   \
name##_size:                         \
        .quad name##_end - name##_bytes

        BLOCK(LogoBlock)
        BLOCK(FontBlock)
        BLOCK(MaskBlock)
        BLOCK(WaveBlock)
        BLOCK(TextureBlock)
        BLOCK(ModuleSongBlock)
        BLOCK(ModuleSampleBlock)
        BLOCK(ScrollText)

        .section .note.GNU-stack,"",@progbits
