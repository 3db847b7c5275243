// The viewer's texts in English; a book's language file (res/languages/<code>/viewer.json) replaces
// them.

export const TEXTS = {
    bookmarks: 'Bookmarks', toc: 'Table of contents', thumbnail: 'Thumbnails', print: 'Print',
    download: 'Download', music: 'Music on/off', mute: 'Sound off', share: 'Share', zoomin: 'Zoom in',
    zoomout: 'Zoom out', search: 'Search', fullscreen: 'Full screen', exitfullscreen: 'Leave full screen',
    firstpage: 'First page', previous: 'Previous page', play: 'Play slide show', stop: 'Stop slide show',
    next: 'Next page', lastpage: 'Last page', close: 'Close', more: 'More', book: 'Book', page: 'Page', pageOf: 'of',
    noResults: 'Nothing found.', searchPlaceholder: 'Search...', language: 'Language',
    loading: 'Opening the book...', copied: 'The address of this page was copied.',
    password: 'This page is protected. Please enter the password:', wrongPassword: 'Wrong password.',
    ok: 'OK', flash: 'Flash content cannot be shown in this browser.', video: 'Video',
    videoUnplayable: 'This video cannot be played in this browser.',
    sound: 'Play sound', fromDisk: 'This book cannot be read from a page opened from disk: browsers do not let such a page read the book\'s files. Open it through a web server (http://...) or publish it as an executable instead.',
    failed: 'The book could not be opened: '
};
