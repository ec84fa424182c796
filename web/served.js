// A page opened as a file: browsers load neither its module scripts nor
// its Web Worker from a file, so this classic script alone says so, with
// the command that serves its folder, at once and again at Run.
'use strict';

// A folder's name as a shell takes it, as the program quotes file names:
// as it is where that is safe, else in single quotes, or, where it holds
// control or non-ASCII bytes, in $'...' with those escaped (\xNN).
function shellWord(name) {
  if (/^[A-Za-z0-9_./+,:=@%-]+$/.test(name)) {
    return name;
  }
  const utf8 = [...new TextEncoder().encode(name)];
  if (utf8.every((c) => c >= 0x20 && c < 0x7f)) {
    return `'${name.replaceAll('\'', '\'\\\'\'')}'`;
  }
  const escaped = (c) => (c === 0x27 || c === 0x5c ? `\\${String.fromCharCode(c)}` :
    c >= 0x20 && c < 0x7f ? String.fromCharCode(c) : `\\x${c.toString(16).padStart(2, '0')}`);
  return `$'${utf8.map(escaped).join('')}'`;
}

if (location.protocol === 'file:') {
  let folder = decodeURIComponent(location.pathname.replace(/[^/]*$/, ''));
  folder = /^\/[A-Za-z]:\//.test(folder) ? folder.slice(1) : folder; // Windows: /C:/...
  document.getElementById('serve-command').textContent =
    `cd ${shellWord(folder)}\npython3 -m http.server --bind 127.0.0.1 8000`;
  const unserved = document.getElementById('unserved');
  unserved.hidden = false;
  document.getElementById('form').addEventListener('submit', (event) => {
    event.preventDefault();
    document.getElementById('unserved-why').textContent = 'Run cannot start here: the browser runs neither the ' +
      'page’s scripts nor the program’s Web Worker from a file.';
    unserved.focus();
  });
}
