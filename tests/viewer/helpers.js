// Builders of small archives, movies and published books for the viewer tests.
'use strict';
const path = require('node:path');
const zlib = require('node:zlib');

const RES = path.resolve(__dirname, '../../res');
const B = require(path.join(RES, 'files/js/swfaddress.js'));

// A ZIP archive of the given entries ({ name, data, deflate }), laid out as zip tools do.
function makeZip(entries) {
    const locals = [];
    const central = [];
    let offset = 0;
    for (const e of entries) {
        const data = Buffer.from(e.data);
        const packed = e.deflate ? zlib.deflateRawSync(data) : data;
        const name = Buffer.from(e.name, 'utf8');
        const crc = B.crc32(data);
        const local = Buffer.alloc(30);
        local.writeUInt32LE(0x04034b50, 0);
        local.writeUInt16LE(20, 4);
        local.writeUInt16LE(0x800, 6);
        local.writeUInt16LE(e.deflate ? 8 : 0, 8);
        local.writeUInt32LE(crc, 14);
        local.writeUInt32LE(packed.length, 18);
        local.writeUInt32LE(data.length, 22);
        local.writeUInt16LE(name.length, 26);
        const dir = Buffer.alloc(46);
        dir.writeUInt32LE(0x02014b50, 0);
        dir.writeUInt16LE(20, 4);
        dir.writeUInt16LE(20, 6);
        dir.writeUInt16LE(0x800, 8);
        dir.writeUInt16LE(e.deflate ? 8 : 0, 10);
        dir.writeUInt32LE(crc, 16);
        dir.writeUInt32LE(packed.length, 20);
        dir.writeUInt32LE(data.length, 24);
        dir.writeUInt16LE(name.length, 28);
        dir.writeUInt32LE(offset, 42);
        locals.push(local, name, packed);
        central.push(dir, name);
        offset += local.length + name.length + packed.length;
    }
    const dirBytes = Buffer.concat(central);
    const end = Buffer.alloc(22);
    end.writeUInt32LE(0x06054b50, 0);
    end.writeUInt16LE(entries.length, 8);
    end.writeUInt16LE(entries.length, 10);
    end.writeUInt32LE(dirBytes.length, 12);
    end.writeUInt32LE(offset, 16);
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

module.exports = { B, RES, makeZip, makeSwf, swfTag, JPEG };
