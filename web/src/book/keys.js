// The book's keys.

export const NAMED_KEYS = {
    Backspace: 8, Tab: 9, Enter: 13, Escape: 27, ' ': 32, PageUp: 33, PageDown: 34, End: 35, Home: 36,
    ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, Insert: 45, Delete: 46,
    '+': 187, '-': 189, '=': 187
};

// The Windows key code the book stores for the key of a keyboard event.
export function keyCodeOf(event) {
    const code = event.code || '';
    let m = /^Key([A-Z])$/.exec(code);
    if (m) {
        return m[1].charCodeAt(0);
    }
    m = /^Digit([0-9])$/.exec(code);
    if (m) {
        return 48 + Number(m[1]);
    }
    m = /^Numpad([0-9])$/.exec(code);
    if (m) {
        return 96 + Number(m[1]);
    }
    m = /^F([0-9]{1,2})$/.exec(code);
    if (m) {
        return 111 + Number(m[1]);
    }
    const numpad = { NumpadMultiply: 106, NumpadAdd: 107, NumpadSubtract: 109, NumpadDecimal: 110, NumpadDivide: 111 };
    if (numpad[code]) {
        return numpad[code];
    }
    if (event.key && NAMED_KEYS[event.key] !== undefined) {
        return NAMED_KEYS[event.key];
    }
    return event.keyCode || 0;
}

// The command a key code stands for in this book, or '' for none.
export function commandOfKey(keys, code) {
    const table = [['next', keys.next], ['prev', keys.prev], ['first', keys.first], ['last', keys.last],
        ['zoomIn', keys.zoomIn], ['zoomOut', keys.zoomOut], ['fullscreen', keys.fullscreen]];
    for (let i = 0; i < table.length; i++) {
        if (table[i][1] === code) {
            return table[i][0];
        }
    }
    if (code === 34) {
        return 'next';
    }
    if (code === 33) {
        return 'prev';
    }
    return '';
}
