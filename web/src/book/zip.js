// The style archive (a ZIP archive): its directory and its entries.
import { decodeText } from './text.js';

let crcTable = null;
export function crc32(bytes) {
    if (!crcTable) {
        crcTable = new Uint32Array(256);
        for (let n = 0; n < 256; n++) {
            let c = n;
            for (let k = 0; k < 8; k++) {
                c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
            }
            crcTable[n] = c >>> 0;
        }
    }
    let crc = 0xFFFFFFFF;
    for (let i = 0; i < bytes.length; i++) {
        crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
    }
    return (crc ^ 0xFFFFFFFF) >>> 0;
}

export class ZipError extends Error {}

// Lists the entries of a ZIP archive from its central directory. Each entry gives
// its name, method, sizes, CRC and the offset of its data, all checked against the
// archive's length so that a damaged archive fails here with a clear message.
export function readZipDirectory(buffer) {
    const u8 = buffer instanceof Uint8Array ? buffer : new Uint8Array(buffer);
    const dv = new DataView(u8.buffer, u8.byteOffset, u8.byteLength);
    let eocd = -1;
    for (let i = u8.length - 22; i >= Math.max(0, u8.length - 22 - 0xFFFF); i--) {
        if (dv.getUint32(i, true) === 0x06054b50) {
            eocd = i;
            break;
        }
    }
    if (eocd < 0) {
        throw new ZipError('The style archive is not a ZIP archive.');
    }
    const count = dv.getUint16(eocd + 10, true);
    const dirSize = dv.getUint32(eocd + 12, true);
    const dirOffset = dv.getUint32(eocd + 16, true);
    if (dirOffset + dirSize > eocd) {
        throw new ZipError('The style archive is damaged: its directory lies outside the file.');
    }
    const entries = [];
    let p = dirOffset;
    for (let i = 0; i < count; i++) {
        if (p + 46 > eocd || dv.getUint32(p, true) !== 0x02014b50) {
            throw new ZipError('The style archive is damaged: bad directory entry ' + (i + 1) + '.');
        }
        const flags = dv.getUint16(p + 8, true);
        const method = dv.getUint16(p + 10, true);
        const crc = dv.getUint32(p + 16, true);
        const compressedSize = dv.getUint32(p + 20, true);
        const size = dv.getUint32(p + 24, true);
        const nameLen = dv.getUint16(p + 28, true);
        const extraLen = dv.getUint16(p + 30, true);
        const commentLen = dv.getUint16(p + 32, true);
        const localOffset = dv.getUint32(p + 42, true);
        const nameBytes = u8.subarray(p + 46, p + 46 + nameLen);
        const name = flags & 0x800 ? new TextDecoder('utf-8').decode(nameBytes) : decodeText(nameBytes);
        p += 46 + nameLen + extraLen + commentLen;
        if (localOffset + 30 > u8.length || dv.getUint32(localOffset, true) !== 0x04034b50) {
            throw new ZipError('The style archive is damaged: entry "' + name + '" has no local header.');
        }
        const dataOffset = localOffset + 30 + dv.getUint16(localOffset + 26, true) + dv.getUint16(localOffset + 28, true);
        if (dataOffset + compressedSize > u8.length) {
            throw new ZipError('The style archive is damaged: entry "' + name + '" is cut short.');
        }
        entries.push({ name: name.replace(/\\/g, '/'), method: method, crc: crc, compressedSize: compressedSize, size: size, dataOffset: dataOffset, encrypted: (flags & 1) === 1 });
    }
    return { bytes: u8, entries: entries };
}

// Inflates raw deflate data where the platform offers a decompressor (current browsers
// and Node do); the publishing stores its entries, so this is only for foreign archives.
export async function inflateRaw(bytes) {
    if (typeof DecompressionStream === 'undefined') {
        throw new ZipError('This browser cannot unpack compressed archive entries.');
    }
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The bytes of one entry, by name (compared without regard to case and leading "./").
export async function readZipEntry(archive, name) {
    const wanted = name.toLowerCase().replace(/^\.?\//, '');
    const entry = archive.entries.find(function (e) { return e.name.toLowerCase().replace(/^\.?\//, '') === wanted; });
    if (!entry) {
        return null;
    }
    if (entry.encrypted) {
        throw new ZipError('The entry "' + entry.name + '" is encrypted.');
    }
    const raw = archive.bytes.subarray(entry.dataOffset, entry.dataOffset + entry.compressedSize);
    let data;
    if (entry.method === 0) {
        data = raw;
    } else if (entry.method === 8) {
        data = await inflateRaw(raw);
    } else {
        throw new ZipError('The entry "' + entry.name + '" uses an unknown packing method ' + entry.method + '.');
    }
    if (data.length !== entry.size || crc32(data) !== entry.crc) {
        throw new ZipError('The entry "' + entry.name + '" is damaged (check sum mismatch).');
    }
    return data;
}
