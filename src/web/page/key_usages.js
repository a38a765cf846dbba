// The keys of the page's keyboard events by where they sit (KeyboardEvent.code), as the USB HID
// keyboard page numbers them: the numbers the host's key tables are written in.
const latchworkKeyUsages = (() => {
  const usages = {
    Enter: 0x28, Escape: 0x29, Backspace: 0x2a, Tab: 0x2b, Space: 0x2c, Minus: 0x2d, Equal: 0x2e,
    BracketLeft: 0x2f, BracketRight: 0x30, Backslash: 0x31, Semicolon: 0x33, Quote: 0x34,
    Backquote: 0x35, Comma: 0x36, Period: 0x37, Slash: 0x38, CapsLock: 0x39, PrintScreen: 0x46,
    ScrollLock: 0x47, Pause: 0x48, Insert: 0x49, Home: 0x4a, PageUp: 0x4b, Delete: 0x4c,
    End: 0x4d, PageDown: 0x4e, ArrowRight: 0x4f, ArrowLeft: 0x50, ArrowDown: 0x51,
    ArrowUp: 0x52, NumLock: 0x53, NumpadDivide: 0x54, NumpadMultiply: 0x55,
    NumpadSubtract: 0x56, NumpadAdd: 0x57, NumpadEnter: 0x58, Numpad0: 0x62,
    NumpadDecimal: 0x63, IntlBackslash: 0x64,
  };
  for (let i = 0; i < 26; ++i) usages['Key' + String.fromCharCode(65 + i)] = 0x04 + i;
  for (let d = 1; d <= 9; ++d) usages['Digit' + d] = 0x1e + d - 1;
  usages.Digit0 = 0x27;
  for (let n = 1; n <= 12; ++n) usages['F' + n] = 0x3a + n - 1;
  for (let d = 1; d <= 9; ++d) usages['Numpad' + d] = 0x59 + d - 1;
  return usages;
})();
