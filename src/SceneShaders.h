// The scene's GLSL sources, written for the desktop's GLSL 3.30. The web build compiles the same
// texts after compileAndLinkProgram has swapped their #version line for GLSL ES 3.00.
#pragma once

// The same lighting as below with a 2D texture; the viewer does not use this pair.
inline const char* const vsSource1 = R"glsl(#version 330
uniform mat4 matrixModelView;
uniform mat4 matrixNormal;
uniform mat4 matrixModelViewProjection;
layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec3 vertexNormal;
layout(location = 2) in vec2 vertexTexCoord;
out vec3 esVertex;
out vec3 esNormal;
out vec2 texCoord0;
void main()
{
    esVertex = vec3(matrixModelView * vec4(vertexPosition, 1.0));
    esNormal = vec3(matrixNormal * vec4(vertexNormal, 1.0));
    texCoord0 = vertexTexCoord;
    gl_Position = matrixModelViewProjection * vec4(vertexPosition, 1.0);
}
)glsl";

inline const char* const fsSource1 = R"glsl(#version 330
uniform vec4 lightPosition;
uniform vec4 lightAmbient;
uniform vec4 lightDiffuse;
uniform vec4 lightSpecular;
uniform vec4 materialAmbient;
uniform vec4 materialDiffuse;
uniform vec4 materialSpecular;
uniform float materialShininess;
uniform sampler2D map0;
uniform bool textureUsed;
in vec3 esVertex;
in vec3 esNormal;
in vec2 texCoord0;
out vec4 fragColor;
void main()
{
    vec3 normal = normalize(esNormal);
    vec3 view = normalize(-esVertex);
    vec3 light;
    if (lightPosition.w == 0.0)
        light = normalize(lightPosition.xyz);
    else
        light = normalize(lightPosition.xyz - esVertex);
    vec3 reflected = reflect(-light, normal);

    vec3 color = lightAmbient.rgb * materialAmbient.rgb;
    color += lightDiffuse.rgb * materialDiffuse.rgb * max(dot(normal, light), 0.0);
    if (textureUsed)
        color *= texture(map0, texCoord0).rgb;
    color += pow(max(dot(view, reflected), 0.0), materialShininess) * lightSpecular.rgb *
             materialSpecular.rgb;
    fragColor = vec4(color, materialDiffuse.a);
}
)glsl";

// The scene program: per-fragment lighting by one light, coloured from a cube map.
inline const char* const vsSource2 = R"glsl(#version 330
uniform mat4 matrixModelView;
uniform mat4 matrixNormal;
uniform mat4 matrixModelViewProjection;
layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec3 vertexNormal;
layout(location = 3) in vec3 vertexColour;
out vec3 esVertex;
out vec3 esNormal;
out vec3 osVertex;
out vec3 cellColour;
void main()
{
    esVertex = vec3(matrixModelView * vec4(vertexPosition, 1.0));
    esNormal = vec3(matrixNormal * vec4(vertexNormal, 1.0));
    osVertex = vertexPosition;
    cellColour = vertexColour;
    gl_Position = matrixModelViewProjection * vec4(vertexPosition, 1.0);
    gl_PointSize = 1.0; // WebGL draws points only at the size set here; desktop GL ignores it
}
)glsl";

// cubemapMode: 1 looks the map up by the object-space position (the map turns with the sphere),
// 2 by the reflected view vector, 3 by the refracted one (glass, 1/1.52). With areaView the
// vertex colours (the area view's, attribute 3) take the cube map's place.
inline const char* const fsSource2 = R"glsl(#version 330
uniform vec4 lightPosition;
uniform vec4 lightAmbient;
uniform vec4 lightDiffuse;
uniform vec4 lightSpecular;
uniform vec4 materialAmbient;
uniform vec4 materialDiffuse;
uniform vec4 materialSpecular;
uniform float materialShininess;
uniform samplerCube map0;
uniform int cubemapMode;
uniform bool areaView;
in vec3 esVertex;
in vec3 esNormal;
in vec3 osVertex;
in vec3 cellColour;
out vec4 fragColor;
void main()
{
    vec3 normal = normalize(esNormal);
    vec3 view = normalize(-esVertex);
    vec3 light;
    if (lightPosition.w == 0.0)
        light = normalize(lightPosition.xyz);
    else
        light = normalize(lightPosition.xyz - esVertex);
    vec3 reflected = reflect(-light, normal);

    vec3 color = lightAmbient.rgb * materialAmbient.rgb;
    color += lightDiffuse.rgb * materialDiffuse.rgb * max(dot(normal, light), 0.0);

    vec3 lookup;
    if (cubemapMode == 1)
        lookup = osVertex;
    else if (cubemapMode == 2)
        lookup = reflect(-view, normal);
    else
        lookup = refract(view, normal, 1.0 / 1.52);
    if (areaView)
        color *= cellColour;
    else
        color *= texture(map0, lookup).rgb;

    // added after the texture, so the highlight is not tinted by the map
    color += pow(max(dot(view, reflected), 0.0), materialShininess) * lightSpecular.rgb *
             materialSpecular.rgb;
    fragColor = vec4(color, materialDiffuse.a);
}
)glsl";

// The area view's colour bar: flat colours in window coordinates, no lighting.
inline const char* const vsColourBar = R"glsl(#version 330
uniform mat4 matrixProjection;
layout(location = 0) in vec2 barPosition;
layout(location = 1) in vec3 barColour;
out vec3 colour;
void main()
{
    colour = barColour;
    gl_Position = matrixProjection * vec4(barPosition, 0.0, 1.0);
}
)glsl";

inline const char* const fsColourBar = R"glsl(#version 330
in vec3 colour;
out vec4 fragColor;
void main()
{
    fragColor = vec4(colour, 1.0);
}
)glsl";
