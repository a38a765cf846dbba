/* The video BIOS's 8 x 16 character set, linked in byte for byte from the committed block. */
        .section .rodata
        .global pc_vga_cp437_font_bytes
        .balign 16
pc_vga_cp437_font_bytes:
        .incbin "Cp437Font8x16.bin"
pc_vga_cp437_font_end:
        .global pc_vga_cp437_font_size
        .balign 8
pc_vga_cp437_font_size:
        .quad pc_vga_cp437_font_end - pc_vga_cp437_font_bytes

        .section .note.GNU-stack,"",@progbits
