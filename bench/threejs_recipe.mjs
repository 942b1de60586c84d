// The usual cube-sphere recipe of three.js, run by three.js itself in node: a BoxGeometry of
// s x s x s segments, every position normalised, then computeVertexNormals. Prints the vertex
// count, then the milliseconds of each timed build, one per line, after untimed builds that let
// the JIT settle. bench_cubesphere runs it as the per-vertex baseline of the real library.
//
//   node bench/threejs_recipe.mjs THREE_MODULE_PATH SUBDIVISION BUILDS
import { pathToFileURL } from 'node:url';

const [modulePath, subdivisionText, buildsText] = process.argv.slice(2);
const THREE = await import(pathToFileURL(modulePath).href);
const s = Number(subdivisionText);
const builds = Number(buildsText);

function buildRecipeSphere() {
  const geometry = new THREE.BoxGeometry(1, 1, 1, s, s, s);
  const position = geometry.attributes.position;
  const v = new THREE.Vector3();
  for (let i = 0; i < position.count; i++) {
    v.fromBufferAttribute(position, i).normalize();
    position.setXYZ(i, v.x, v.y, v.z);
  }
  geometry.computeVertexNormals();
  return geometry;
}

for (let i = 0; i < 3; i++) buildRecipeSphere();
console.log(buildRecipeSphere().attributes.position.count);
for (let i = 0; i < builds; i++) {
  const start = process.hrtime.bigint();
  buildRecipeSphere();
  console.log(Number(process.hrtime.bigint() - start) / 1e6);
}
