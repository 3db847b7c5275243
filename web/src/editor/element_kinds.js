// The kinds of page element under every name they go by, in one table: the kind's own name, the
// class the program keeps it in, the XML tag it is written under, the call with which the host
// adds one ('' when the host never adds one), the palette tool that draws one ('' for none), and
// how the page editor draws it. The program keeps the same table (src/model/element_kinds.h); the
// shared-names test compares the two.
export const ELEMENT_KINDS = [
    { name: 'text', className: 'TMTxt', tag: 'txt', addCall: 'addTextElem', tool: 'rbt_text', drawing: 'text' },
    { name: 'image', className: 'TMImg', tag: 'img', addCall: 'addImgElem', tool: 'rbt_image', drawing: 'image' },
    { name: 'gif', className: 'TMGif', tag: 'gif', addCall: '', tool: '', drawing: 'gif' },
    { name: 'swf', className: 'TMImg', tag: 'img', addCall: 'addImgElem', tool: 'rbt_flash', drawing: 'movie' },
    { name: 'sound', className: 'TMSnd', tag: 'snd', addCall: 'addSndElem', tool: 'rbt_sound', drawing: 'sound' },
    { name: 'video', className: 'TMVid', tag: 'vid', addCall: 'addVidElem', tool: 'rbt_video', drawing: 'video' },
    { name: 'youtube', className: 'TMImg', tag: 'img', addCall: 'addImgElem', tool: 'rbt_y2b', drawing: 'clip' },
    { name: 'hotspot', className: 'TMArea', tag: 'area', addCall: 'addAreaElem', tool: 'rbt_HotSpot', drawing: 'area' }
];

// The kinds written under tag, in table order.
export function kindsOfTag(tag) {
    return ELEMENT_KINDS.filter((kind) => kind.tag === tag);
}

// The host's calls that add an element, each once.
export function addCalls() {
    return [...new Set(ELEMENT_KINDS.map((kind) => kind.addCall).filter((call) => call))];
}
