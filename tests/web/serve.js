// A static file server for the built page on 127.0.0.1, on a free port. Records every request's
// outcome, so that a test can tell a failed request.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// The file a request names: the page's, else one of `besides` (a folder served beside it).
function fileFor(name, root, besides) {
  const inside = (folder) => {
    const file = path.join(folder, name.endsWith('/') ? name + 'index.html' : name);
    return file.startsWith(folder) ? file : '';
  };
  const page = inside(root);
  return !besides || fs.existsSync(page) ? page : inside(besides);
}

// Resolves with { url, requests: [{ path, status }], close() }.
function servePage(root, besides = undefined) {
  const requests = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    const file = fileFor(name, root, besides);
    fs.readFile(file, (error, data) => {
      const status = error ? 404 : 200;
      requests.push({ path: name, status });
      response.writeHead(status, { 'Content-Type': TYPES[path.extname(file)] ||
                                                   'application/octet-stream' });
      response.end(error ? undefined : data);
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      requests,
      close: () => new Promise((done) => server.close(done)),
    }));
  });
}

module.exports = { servePage };
