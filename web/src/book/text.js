// Decoding the book's text files.

// Decodes bytes as UTF-8 and falls back to Windows-1252 for files written in a
// Western system code page (search.txt, older XML files).
export function decodeText(bytes) {
    const u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    let start = 0;
    if (u8.length >= 3 && u8[0] === 0xEF && u8[1] === 0xBB && u8[2] === 0xBF) {
        start = 3;
    }
    const body = u8.subarray(start);
    try {
        return new TextDecoder('utf-8', { fatal: true }).decode(body);
    } catch {
        return new TextDecoder('windows-1252').decode(body);
    }
}

// The bytes of a file the publishing wrote into bookdata.js as Base64 text.
export function bytesOfBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) {
        bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
}
