// Small files for the page editor's browser tests: PNG pictures, an animated GIF and page
// movies, written without any image library.
import zlib from 'node:zlib';
import { B, makeSwf, swfTag } from '../viewer/helpers.mjs';

function chunk(type, data) {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length, 0);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(B.crc32(body) >>> 0, 0);
    return Buffer.concat([head, body, crc]);
}

// A PNG of width x height whose pixel (x, y) is colour(x, y) = [r, g, b].
function makePng(width, height, colour) {
    const rows = [];
    for (let y = 0; y < height; y++) {
        const row = Buffer.alloc(1 + width * 3);
        for (let x = 0; x < width; x++) {
            const [r, g, b] = colour(x, y);
            row[1 + x * 3] = r;
            row[2 + x * 3] = g;
            row[3 + x * 3] = b;
        }
        rows.push(row);
    }
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(width, 0);
    ihdr.writeUInt32BE(height, 4);
    ihdr[8] = 8;
    ihdr[9] = 2;
    return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
        chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0))]);
}

// An animated GIF: frames of width x height palette indices (frame(x, y) -> index < 128).
// Written without compression: 8-bit codes with a clear code before every 126 pixels.
function makeGif(width, height, palette, frames, delay) {
    const parts = [Buffer.from('GIF89a', 'latin1')];
    const screen = Buffer.alloc(7);
    screen.writeUInt16LE(width, 0);
    screen.writeUInt16LE(height, 2);
    screen[4] = 0xf6; // global table of 128 colours
    parts.push(screen);
    const table = Buffer.alloc(128 * 3);
    palette.forEach(([r, g, b], i) => table.set([r, g, b], i * 3));
    parts.push(table);
    parts.push(Buffer.from([0x21, 0xff, 0x0b, ...Buffer.from('NETSCAPE2.0', 'latin1'), 3, 1, 0, 0, 0]));
    for (const frame of frames) {
        parts.push(Buffer.from([0x21, 0xf9, 4, 0, delay & 0xff, delay >> 8, 0, 0]));
        const desc = Buffer.alloc(10);
        desc[0] = 0x2c;
        desc.writeUInt16LE(width, 5);
        desc.writeUInt16LE(height, 7);
        parts.push(desc);
        const codes = [];
        let run = 0;
        for (let y = 0; y < height; y++) {
            for (let x = 0; x < width; x++) {
                if (run % 126 === 0) {
                    codes.push(128);
                }
                codes.push(frame(x, y));
                run++;
            }
        }
        codes.push(129);
        const data = Buffer.from(codes);
        parts.push(Buffer.from([7]));
        for (let i = 0; i < data.length; i += 255) {
            const block = data.subarray(i, i + 255);
            parts.push(Buffer.from([block.length]), block);
        }
        parts.push(Buffer.from([0]));
    }
    parts.push(Buffer.from([0x3b]));
    return Buffer.concat(parts);
}

// A page movie as the converter writes it: the page's picture inside (PNG data here).
function makePageMovie(picture) {
    return makeSwf([swfTag(21, Buffer.concat([Buffer.from([1, 0]), picture]), true), swfTag(1)]);
}

// A movie with no picture inside: the editor shows the picture beside it.
function makeBareMovie() {
    return makeSwf([swfTag(1)]);
}

export { makePng, makeGif, makePageMovie, makeBareMovie };
