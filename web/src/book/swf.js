// The picture inside a page movie.

// Finds the picture inside a page movie: the page converter writes one JPEG bitmap
// (DefineBitsJPEG2/3/4); PNG or GIF data in those tags is recognised too.
// Takes the movie's bytes; a compressed movie ("CWS") must be inflated by the caller
// (see swfBitmapFromMovie). Gives { mime, bytes } or null when the movie has none.
export function swfBitmap(movie) {
    const u8 = movie instanceof Uint8Array ? movie : new Uint8Array(movie);
    if (u8.length < 9 || u8[0] !== 0x46 || u8[1] !== 0x57 || u8[2] !== 0x53) {
        return null;
    }
    const nbits = u8[8] >> 3;
    let p = 8 + Math.ceil((5 + 4 * nbits) / 8) + 4;
    const dv = new DataView(u8.buffer, u8.byteOffset, u8.byteLength);
    while (p + 2 <= u8.length) {
        const head = dv.getUint16(p, true);
        const code = head >> 6;
        let len = head & 0x3F;
        p += 2;
        if (len === 0x3F) {
            if (p + 4 > u8.length) {
                return null;
            }
            len = dv.getUint32(p, true);
            p += 4;
        }
        if (code === 0 || p + len > u8.length) {
            return null;
        }
        if (code === 21 || code === 35 || code === 90) {
            let start = p + 2;
            let end = p + len;
            if (code !== 21) {
                const alphaOffset = dv.getUint32(p + 2, true);
                start = p + 6 + (code === 90 ? 2 : 0);
                end = Math.min(end, start + alphaOffset);
            }
            let data = u8.subarray(start, end);
            // Old writers put an empty JPEG stream (FF D9 FF D8) in front of the picture.
            if (data.length > 4 && data[0] === 0xFF && data[1] === 0xD9 && data[2] === 0xFF && data[3] === 0xD8) {
                data = data.subarray(4);
            }
            let mime = 'image/jpeg';
            if (data[0] === 0x89 && data[1] === 0x50) {
                mime = 'image/png';
            } else if (data[0] === 0x47 && data[1] === 0x49) {
                mime = 'image/gif';
            }
            return { mime: mime, bytes: data };
        }
        p += len;
    }
    return null;
}

export async function swfBitmapFromMovie(buffer) {
    let u8 = new Uint8Array(buffer);
    if (u8.length > 8 && u8[0] === 0x43 && u8[1] === 0x57 && u8[2] === 0x53 && typeof DecompressionStream !== 'undefined') {
        const stream = new Blob([u8.subarray(8)]).stream().pipeThrough(new DecompressionStream('deflate'));
        const body = new Uint8Array(await new Response(stream).arrayBuffer());
        const plain = new Uint8Array(8 + body.length);
        plain.set(u8.subarray(0, 8));
        plain[0] = 0x46;
        plain.set(body, 8);
        u8 = plain;
    }
    return swfBitmap(u8);
}

// The files to try, in order, for a picture whose file is a movie: the same base
// name as a JPEG or PNG picture beside it.
export function pictureCandidates(src) {
    if (!/\.swf$/i.test(src)) {
        return [src];
    }
    const base = src.slice(0, -4);
    return [base + '.jpg', base + '.png'];
}
