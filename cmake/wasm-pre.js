// Runs before the WebAssembly program starts. Under node it makes the
// program a console program: its standard streams are the process's file
// descriptors 0, 1 and 2, read and written as raw bytes, with their errors
// (Emscripten's own terminal device would split the output into lines and
// end it with a line break). Elsewhere, as in a page's Web Worker, and for
// each of Module.stdin, stdout and stderr that is given, Emscripten's
// device calls that function for each byte; where Module.stdoutBlock is
// given too, standard output goes to it instead, a block a write (the C
// library's buffer, as a Uint8Array valid during the call), so that a
// tally of hundreds of megabytes is not handed over a byte a call.
if (typeof process == 'object' && typeof process.versions == 'object' &&
    typeof process.versions.node == 'string') {
  // Emscripten 3.1.6 would load its .wasm with node's fetch, which takes
  // the file's path for a URL and fails; without fetch it reads the file.
  delete globalThis.fetch;
  var fs = require('fs');
  // Until the program starts, Emscripten's own messages are held: where
  // its .wasm cannot be read or is no WebAssembly, one line names the file
  // and the run ends with status 1 (node would print the whole minified
  // script and end with status 7). Once it starts they pass on.
  var started = false;
  var held = [];
  var say = function (text) {
    try {
      fs.writeSync(2, text + '\n');
    } catch (e) {}
  };
  Module['printErr'] = function (text) {
    if (started) {
      say(text);
    } else {
      held.push(text);
    }
  };
  Module['onAbort'] = function (what) {
    if (started) {
      return;
    }
    // A file system error reads "ENOENT: no such file or directory, open
    // '...'"; its middle is the reason, mostly as strerror words it.
    var system = what instanceof Error && /^E[A-Z]+$/.test(what.code || '');
    var why = String((what && what.message) || what);
    if (system) {
      why = why.replace(/^E[A-Z]+: /, '').replace(/, \w+( '.*')?$/, '');
      why = what.code == 'EISDIR' ? 'Is a directory'
                                  : why.charAt(0).toUpperCase() + why.slice(1);
    }
    say('subset-sum-mode: cannot ' + (system ? 'read ' : 'load ') +
        wasmBinaryFile + ': ' + why.replace(/\s+/g, ' '));
    process.exit(1);
  };
  Module['preRun'] = [].concat(Module['preRun'] || [], function () {
    addOnPreMain(function () {
      started = true;
      held.forEach(say);
      // A reader that went away ends the run by SIGPIPE, as for a native
      // filter. Node ignores SIGPIPE; the signal's default comes back when
      // the last listener of it goes.
      var endByBrokenPipe = function () {
        var listener = function () {};
        process.on('SIGPIPE', listener);
        process.removeListener('SIGPIPE', listener);
        process.kill(process.pid, 'SIGPIPE');
      };
      var call = function (io) {
        try {
          return io();
        } catch (e) {
          throw new FS.ErrnoError(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
        }
      };
      var ops = {
        read: function (stream, buffer, offset, length) {
          return call(function () {
            return fs.readSync(stream.fd, buffer, offset, length, null);
          });
        },
        write: function (stream, buffer, offset, length) {
          return call(function () {
            try {
              return fs.writeSync(stream.fd, buffer, offset, length);
            } catch (e) {
              if (e.code == 'EPIPE') {
                endByBrokenPipe();
              }
              throw e;
            }
          });
        },
      };
      ['stdin', 'stdout', 'stderr'].forEach(function (name, fd) {
        if (!Module[name]) {
          FS.streams[fd].stream_ops = ops;
        }
      });
    });
  });
} else if (typeof Module['stdoutBlock'] == 'function') {
  Module['preRun'] = [].concat(Module['preRun'] || [], function () {
    addOnPreMain(function () {
      var block = Module['stdoutBlock'];
      var stream = FS.streams[1];
      stream.stream_ops = Object.assign({}, stream.stream_ops, {
        write: function (stream, buffer, offset, length) {
          block(new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length));
          return length;
        },
      });
    });
  });
}
