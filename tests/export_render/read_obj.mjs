// Reads an OBJ file with three.js's OBJLoader, as a web page would, and prints one line per
// object it makes: its type (Mesh, LineSegments, Points), its name and its vertex count.
// Usage: node read_obj.mjs FILE.obj
import { readFileSync } from 'node:fs';
import { OBJLoader } from 'three/addons/loaders/OBJLoader.js';

const group = new OBJLoader().parse(readFileSync(process.argv[2], 'utf8'));
for (const object of group.children) {
  console.log(`${object.type} ${object.name} ${object.geometry.attributes.position.count}`);
}
