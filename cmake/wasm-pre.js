// Runs before the WebAssembly program starts. Under node it makes the
// program a console program: its standard streams are the process's file
// descriptors 0, 1 and 2, read and written as raw bytes, with their errors
// (Emscripten's own terminal device would split the output into lines and
// end it with a line break). Elsewhere, as in a page's Web Worker, and for
// each of Module.stdin, stdout and stderr that is given, Emscripten's
// device calls that function for each byte.
if (typeof process == 'object' && typeof process.versions == 'object' &&
    typeof process.versions.node == 'string') {
  // Emscripten 3.1.6 would load its .wasm with node's fetch, which takes
  // the file's path for a URL and fails; without fetch it reads the file.
  delete globalThis.fetch;
  Module['preRun'] = [].concat(Module['preRun'] || [], function () {
    addOnPreMain(function () {
      var fs = require('fs');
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
}
