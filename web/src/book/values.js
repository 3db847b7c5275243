// The values of the book's attributes: flags, numbers and colours.

export function toBool(value, fallback) {
    if (value === undefined || value === null || value === '') {
        return fallback;
    }
    return String(value).trim().toLowerCase() === 'true';
}

export function toNum(value, fallback) {
    if (value === undefined || value === null || String(value).trim() === '') {
        return fallback;
    }
    const n = Number(String(value).trim());
    return Number.isFinite(n) ? n : fallback;
}

// Colours are stored as decimal 0xRRGGBB (some with an alpha byte on top, 0xAARRGGBB).
export function cssColor(value, fallback) {
    const n = toNum(value, NaN);
    if (!Number.isFinite(n)) {
        return fallback;
    }
    const v = Math.floor(n);
    const hasAlpha = v > 0xFFFFFF;
    const rgb = '#' + ((v >>> 0) & 0xFFFFFF).toString(16).padStart(6, '0');
    if (!hasAlpha) {
        return rgb;
    }
    const alpha = Math.floor(v / 0x1000000) & 0xFF;
    return alpha === 0xFF ? rgb : 'rgba(' + [(v >> 16) & 255, (v >> 8) & 255, v & 255].join(',') + ',' + (alpha / 255).toFixed(3) + ')';
}
