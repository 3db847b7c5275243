// Builders of small archives, movies and published books for the viewer tests.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
// The data half of the viewer as files/js/swfaddress.js publishes it.
import * as B from '../../web/src/swfaddress.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const RES = path.resolve(here, '../../res');
// The res/ folder of the program folder in the build tree, which holds what res/ holds and the
// scripts built from web/ (TOVEX_PROGRAM_DIR, else build/bin of this checkout).
const PROGRAM_RES = path.join(process.env.TOVEX_PROGRAM_DIR || path.resolve(here, '../../build/bin'), 'res');

// Little-endian record of [byte size, value] fields.
function record(fields) {
    return Buffer.concat(fields.map(([size, value]) => {
        const b = Buffer.alloc(size);
        b.writeUIntLE(value, 0, size);
        return b;
    }));
}

// A ZIP archive of the given entries ({ name, data, deflate }), laid out as zip tools do.
function makeZip(entries) {
    const locals = [];
    const central = [];
    let offset = 0;
    for (const e of entries) {
        const data = Buffer.from(e.data);
        const packed = e.deflate ? zlib.deflateRawSync(data) : data;
        const name = Buffer.from(e.name, 'utf8');
        const method = e.deflate ? 8 : 0;
        const crc = B.crc32(data);
        // version, UTF-8 name flag, method, time, date, CRC, sizes, name length, extra length
        const common = [[2, 20], [2, 0x800], [2, method], [2, 0], [2, 0], [4, crc], [4, packed.length], [4, data.length], [2, name.length], [2, 0]];
        const local = record([[4, 0x04034b50], ...common]);
        const dir = record([[4, 0x02014b50], [2, 20], ...common, [2, 0], [2, 0], [2, 0], [4, 0], [4, offset]]);
        locals.push(local, name, packed);
        central.push(dir, name);
        offset += local.length + name.length + packed.length;
    }
    const dirBytes = Buffer.concat(central);
    const end = record([[4, 0x06054b50], [2, 0], [2, 0], [2, entries.length], [2, entries.length], [4, dirBytes.length], [4, offset], [2, 0]]);
    return new Uint8Array(Buffer.concat([...locals, dirBytes, end]));
}

function swfTag(code, body, long) {
    const b = Buffer.from(body || []);
    if (long || b.length >= 0x3f) {
        const head = Buffer.alloc(6);
        head.writeUInt16LE((code << 6) | 0x3f, 0);
        head.writeUInt32LE(b.length, 2);
        return Buffer.concat([head, b]);
    }
    const head = Buffer.alloc(2);
    head.writeUInt16LE((code << 6) | b.length, 0);
    return Buffer.concat([head, b]);
}

// A movie holding the given tags (uncompressed, or "CWS" when asked).
function makeSwf(tags, compressed) {
    const rect = Buffer.from([0x70, 0x00, 0x0f, 0xa0, 0x00, 0x00, 0x3e, 0x80]); // nbits 14
    const body = Buffer.concat([rect, Buffer.from([0, 24, 1, 0]), ...tags, swfTag(0)]);
    const head = Buffer.alloc(8);
    head.write(compressed ? 'CWS' : 'FWS', 0, 'latin1');
    head[3] = 10;
    head.writeUInt32LE(8 + body.length, 4);
    return new Uint8Array(Buffer.concat([head, compressed ? zlib.deflateSync(body) : body]));
}

const JPEG = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 4, 0xff, 0xd9]);

export { B, RES, PROGRAM_RES, makeZip, makeSwf, swfTag, JPEG };
