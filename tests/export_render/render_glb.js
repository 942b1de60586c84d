// Renders GLB files with three.js's GLTFLoader in headless Chromium, from the viewer's start-up
// camera (on +Z at distance 3, looking at the centre, 40 degrees vertical field of view, near
// 0.1, far 100), on black, and saves each picture as PNG.
// Usage: node render_glb.js WIDTH HEIGHT IN.glb OUT.png [IN OUT]...
// Exit status 0 when every file was rendered, 1 otherwise.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { launchChromium } = require('../web/cdp.js');

const THREE_DIR = path.join(__dirname, 'node_modules', 'three');

const PAGE = `<!doctype html>
<html><head><style>html, body { margin: 0; background: #000; overflow: hidden; }</style>
<script type="importmap">
{"imports": {"three": "/three/build/three.module.js", "three/addons/": "/three/examples/jsm/"}}
</script></head>
<body><script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

window.rendered = new Promise((resolve, reject) => {
  const renderer = new THREE.WebGLRenderer({ antialias: false });
  renderer.setPixelRatio(1);
  renderer.setSize(innerWidth, innerHeight);
  document.body.appendChild(renderer.domElement);
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(0x000000);
  const camera = new THREE.PerspectiveCamera(40, innerWidth / innerHeight, 0.1, 100);
  camera.position.set(0, 0, 3);
  camera.lookAt(0, 0, 0);
  const model = new URLSearchParams(location.search).get('model');
  new GLTFLoader().load(model, (gltf) => {
    scene.add(gltf.scene);
    // A few frames, so that the picture is on screen when it is captured.
    let frames = 0;
    renderer.setAnimationLoop(() => {
      renderer.render(scene, camera);
      if (++frames === 3) resolve('rendered');
    });
  }, undefined, (error) => reject(new Error('GLTFLoader: ' + error)));
});
</script></body></html>`;

// Serves the page, three.js's files and the models (by their index in `models`).
function serve(models) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let file = null;
    let type = 'application/octet-stream';
    if (url.pathname === '/') {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end(PAGE);
      return;
    }
    const model = url.pathname.match(/^\/model\/(\d+)\.glb$/);
    if (model && Number(model[1]) < models.length) {
      file = models[Number(model[1])];
      type = 'model/gltf-binary';
    } else if (url.pathname.startsWith('/three/')) {
      const resolved = path.resolve(THREE_DIR, '.' + url.pathname.slice('/three'.length));
      if (resolved.startsWith(THREE_DIR + path.sep)) {
        file = resolved;
        type = 'text/javascript';
      }
    }
    fs.readFile(file ?? '', (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': type });
      response.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function main(args) {
  const [width, height] = [Number(args[0]), Number(args[1])];
  const pairs = [];
  for (let i = 2; i + 1 < args.length; i += 2) pairs.push({ model: args[i], picture: args[i + 1] });
  if (!fs.existsSync(path.join(THREE_DIR, 'package.json'))) {
    throw new Error(`three.js is missing from ${THREE_DIR}: run scripts/install-deps.sh`);
  }
  const server = await serve(pairs.map((pair) => pair.model));
  const browser = await launchChromium({ width, height });
  try {
    const page = browser.page;
    page.on('Runtime.exceptionThrown', (event) =>
      console.error(`page: ${event.exceptionDetails.exception?.description ?? event.exceptionDetails.text}`));
    page.on('Runtime.consoleAPICalled', (event) =>
      console.error(`page ${event.type}: ${event.args.map((arg) => arg.value).join(' ')}`));
    const { port } = server.address();
    for (const [index, pair] of pairs.entries()) {
      await page.navigate(`http://127.0.0.1:${port}/?model=/model/${index}.glb`);
      await page.evaluate('window.rendered');
      fs.writeFileSync(pair.picture, await page.screenshot());
    }
  } finally {
    await browser.close();
    server.close();
  }
}

if (process.argv.length < 6 || process.argv.length % 2 !== 0) {
  console.error('usage: node render_glb.js WIDTH HEIGHT IN.glb OUT.png ...');
  process.exit(1);
}
main(process.argv.slice(2)).then(() => process.exit(0), (error) => {
  console.error(`render_glb: ${error.message}`);
  process.exit(1);
});
